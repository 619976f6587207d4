import { beforeEach, describe, expect, it } from "vitest";
import { authState, initialAuthFields } from "../../core/session/authState";
import { createPinStore, isPinnedNow, pinStore, type PinApi, type PinRecord } from "./pinStore";
import type { Message } from "./types";

/** A server whose answers a test releases by hand, so the in-between states can be read. */
function fakeApi() {
  const server: Record<string, PinRecord[]> = {};
  const calls: string[] = [];
  const waiting: { call: string; ok: () => void; fail: (e: Error) => void }[] = [];
  const hold = <T>(call: string, answer: () => T) =>
    new Promise<T>((ok, fail) => {
      calls.push(call);
      waiting.push({ call, ok: () => ok(answer()), fail });
    });
  const api: PinApi = {
    list: (c) => hold(`GET ${c}`, () => ({ pins: structuredClone(server[c] ?? []), hasMore: false })),
    pin: (c, m, s) =>
      hold(`PUT ${c}/${m}?${s}`, () => {
        server[c] = [{ messageId: m, pinnedAt: "2026-12-01T00:00:00.000Z", pinnedBy: "u_me" }, ...(server[c] ?? [])];
      }),
    unpin: (c, m, s) =>
      hold(`DELETE ${c}/${m}?${s}`, () => {
        server[c] = (server[c] ?? []).filter((p) => p.messageId !== m);
      }),
  };
  /** Answers the oldest waiting call (or fails it), then lets the store go on. */
  const answer = async (failWith?: Error) => {
    const next = waiting.shift();
    if (!next) throw new Error("no request is waiting");
    if (failWith) next.fail(failWith);
    else next.ok();
    for (let i = 0; i < 5; i++) await Promise.resolve();
    return next.call;
  };
  const settle = async () => {
    while (waiting.length) await answer();
  };
  return { api, server, calls, answer, settle, waiting };
}

const msg = (id: string, extra: Partial<Message> = {}): Message => ({ id, channelId: "c1", content: id, ...extra });

let f: ReturnType<typeof fakeApi>;
let s: ReturnType<typeof createPinStore>;
const ids = (c = "c1") => s.store.getState().channels[c]?.pins.map((p) => p.messageId ?? p.id) ?? [];
const set = (c = "c1") => [...(s.store.getState().channels[c]?.pinnedMessageIds ?? [])].sort();

beforeEach(() => {
  f = fakeApi();
  s = createPinStore(f.api);
  f.server.c1 = [
    { messageId: "a", pinnedAt: "2026-11-02T00:00:00.000Z", pinnedBy: "u_x" },
    { messageId: "b", pinnedAt: "2026-11-01T00:00:00.000Z", pinnedBy: "u_x" },
  ];
  authState.setState({ ...initialAuthFields(), user: { id: "u_me" } as never, isAuthenticated: true });
});

describe("fetching a channel's pins", () => {
  it("records the list and its ids, and asks again only when forced and nothing is running", async () => {
    void s.fetchPins("c1");
    void s.fetchPins("c1");
    expect(f.calls).toEqual(["GET c1"]);
    expect(s.store.getState().channels.c1.loading).toBe(true);
    await f.answer();
    expect([ids(), set(), s.isMessagePinned("c1", "b"), s.isMessagePinned("c1", "z")]).toEqual([["a", "b"], ["a", "b"], true, false]);
    await s.fetchPins("c1");
    expect(f.calls).toHaveLength(1);
    void s.fetchPins("c1", true);
    expect(f.calls).toHaveLength(2);
  });

  it("a failed list leaves what was there", async () => {
    void s.fetchPins("c1");
    await f.answer();
    void s.fetchPins("c1", true);
    await f.answer(new Error("offline"));
    expect([ids(), s.store.getState().channels.c1.loading]).toEqual([["a", "b"], false]);
  });

  it("a refetch asked for while an older list is on its way runs after it, so a new pin is not lost", async () => {
    void s.fetchPins("c1");
    const pinning = s.pinMessage("c1", msg("n"), "s1");
    // The old list comes back first and, without the new pin, would be the last word.
    await f.answer(); // GET, from before the pin
    await f.answer(); // PUT
    await f.settle();
    await pinning;
    expect(f.calls).toEqual(["GET c1", "PUT c1/n?s1", "GET c1"]);
    expect(ids()).toEqual(["n", "a", "b"]);
  });
});

describe("pinning and unpinning", () => {
  it("a pin shows in front at once with a provisional record, then the list is fetched again", async () => {
    void s.fetchPins("c1");
    await f.answer();
    const pinning = s.pinMessage("c1", msg("n"), "s1");
    const provisional = s.store.getState().channels.c1.pins[0];
    expect([ids(), provisional.id, typeof provisional.pinnedAt]).toEqual([["n", "a", "b"], "n", "string"]);
    await f.settle();
    await pinning;
    expect(f.calls).toEqual(["GET c1", "PUT c1/n?s1", "GET c1"]);
    expect(s.store.getState().channels.c1.pins[0].pinnedBy).toBe("u_me");
  });

  it("a refused pin is taken back, the error goes to the caller, and no refetch follows", async () => {
    void s.fetchPins("c1");
    await f.answer();
    const pinning = s.pinMessage("c1", msg("n"), "s1");
    const failed = expect(pinning).rejects.toThrow("boom");
    await f.answer(new Error("boom"));
    await failed;
    expect([ids(), set(), f.calls]).toEqual([["a", "b"], ["a", "b"], ["GET c1", "PUT c1/n?s1"]]);
  });

  it("a refused unpin puts the pin back in its place", async () => {
    void s.fetchPins("c1");
    await f.answer();
    const unpinning = s.unpinMessage("c1", "a", "s1");
    expect(ids()).toEqual(["b"]);
    const failed = expect(unpinning).rejects.toThrow("no");
    await f.answer(new Error("no"));
    await failed;
    expect([ids(), set()]).toEqual([["a", "b"], ["a", "b"]]);
  });

  it("before the first list, the user's own pins and unpins decide the mark, and a refusal restores the message's own flag", async () => {
    const p = createPinStore(f.api);
    const flagged = msg("a", { isPinned: true } as Partial<Message>);
    const mark = () => {
      const c = p.store.getState().channels.c1;
      return c && Object.hasOwn(c.marks, "a") ? c.marks.a : "flag";
    };
    const unpinning = p.unpinMessage("c1", "a", "s1");
    expect(mark()).toBe(false);
    const failed = expect(unpinning).rejects.toThrow();
    await f.answer(new Error("no"));
    await failed;
    expect(mark()).toBe("flag");
    const pinning = p.pinMessage("c1", flagged, "s1");
    expect(mark()).toBe(true);
    await f.settle();
    await pinning;
    expect(p.store.getState().channels.c1.loaded).toBe(true);
  });
});

describe("realtime updates", () => {
  const event = (over: Record<string, unknown>) => ({ channelId: "c1", messageId: "n", isPinned: true, pinnedBy: "u_other", pinnedAt: "2026-12-02T00:00:00.000Z", ...over });

  it.each<[string, Record<string, unknown>, boolean, string[], boolean]>([
    ["someone else's pin goes in front, then the list is fetched", {}, true, ["n", "a", "b"], true],
    ["with the message it carries", { message: msg("n", { content: "carried" }) }, true, ["n", "a", "b"], true],
    ["someone else's unpin leaves", { messageId: "a", isPinned: false }, true, ["b"], true],
    ["an update that says neither is only a refetch", { messageId: "a", isPinned: undefined }, true, ["a", "b"], true],
    ["the user's own is already applied", { pinnedBy: "u_me" }, true, ["a", "b"], false],
    ["the user's own, named as an object", { pinnedBy: { id: "u_me" } }, true, ["a", "b"], false],
    ["a channel never loaded stays unloaded", {}, false, [], false],
  ])("%s", async (_n, over, loaded, want, refetched) => {
    if (loaded) {
      void s.fetchPins("c1");
      await f.answer();
    }
    const before = f.calls.length;
    s.handleSocketUpdate(event(over));
    expect(ids()).toEqual(want);
    expect(f.calls.length - before).toBe(refetched ? 1 : 0);
    if (over.message) expect(s.store.getState().channels.c1.pins[0].message?.content).toBe("carried");
  });
});

describe("deletes, clearing and sign-out", () => {
  it("deleted messages leave the pin list; other channels and unknown ids change nothing", async () => {
    void s.fetchPins("c1");
    await f.answer();
    const before = s.store.getState();
    s.removeDeletedPins("c2", ["a"]);
    s.removeDeletedPins("c1", ["zz"]);
    expect(s.store.getState()).toBe(before);
    s.removeDeletedPins("c1", ["a", "zz"]);
    expect([ids(), set()]).toEqual([["b"], ["b"]]);
  });

  it("a cleared channel or a signed-out session drops the answers still on their way", async () => {
    void s.fetchPins("c1");
    s.clearChannel("c1");
    await f.answer();
    expect(s.store.getState().channels.c1).toBeUndefined();
    void s.fetchPins("c2");
    s.resetPins();
    f.server.c2 = [{ messageId: "x" }];
    await f.answer();
    expect(s.store.getState().channels).toEqual({});
  });
});

describe("the row's mark", () => {
  it.each<[string, Partial<Message>, (() => void) | null, boolean]>([
    ["the message's own flag while the store knows nothing", { isPinned: true } as Partial<Message>, null, true],
    ["the older `pinned` flag too", { pinned: true } as Partial<Message>, null, true],
    ["the store's list once loaded, over a stale flag", { isPinned: true } as Partial<Message>, () => pinStore.store.setState({ channels: { c1: { pins: [], pinnedMessageIds: new Set(), loading: false, hasMore: false, loaded: true, marks: {} } } }), false],
    ["a local pin before any list", {}, () => pinStore.store.setState({ channels: { c1: { pins: [], pinnedMessageIds: new Set(["m"]), loading: false, hasMore: false, loaded: false, marks: { m: true } } } }), true],
  ])("%s", (_n, flags, arrange, want) => {
    pinStore.resetPins();
    arrange?.();
    expect(isPinnedNow("c1", msg("m", flags))).toBe(want);
  });
});
