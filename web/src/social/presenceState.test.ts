import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { API_BACKEND } from "../core/api/backends";

const apiFetch = vi.fn();
vi.mock("../core/api/apiFetch", () => ({ apiFetch: (...a: unknown[]) => apiFetch(...a) }));

const {
  allPresence,
  replacePresence,
  presenceIn,
  presenceState,
  resetPresence,
  resolveStatus,
  seedPresence,
  setPresenceBatch,
  applyRosterPresence,
  resyncPresenceSnapshot,
  setPresenceMemberRows,
  presenceFromMemberRows,
  getPresence,
  updatePresence,
  usePresenceOf,
} = await import("./presenceState");
const { processPresenceUpdate } = await import("./presenceProc");

const users = () => allPresence();
const MIN = 60_000;

beforeEach(() => {
  resetPresence();
  apiFetch.mockReset();
  setPresenceMemberRows(() => []);
});
afterEach(() => vi.useRealTimers());

describe("status resolution", () => {
  const now = Date.parse("2026-12-16T12:00:00Z");
  it.each([
    ["nothing known", undefined, undefined, "offline"],
    ["entry online", { isOnline: true, statusType: "online" }, undefined, "online"],
    ["entry idle", { isOnline: true, statusType: "idle" }, undefined, "idle"],
    ["entry dnd without isOnline", { statusType: "dnd" }, undefined, "dnd"],
    ["online with an odd status", { isOnline: true, statusType: "streaming" }, undefined, "online"],
    ["online but invisible", { isOnline: true, statusType: "invisible" }, undefined, "online"],
    ["invisible without isOnline", { statusType: "invisible" }, undefined, "offline"],
    ["isOnline false beats status", { isOnline: false, statusType: "online" }, undefined, "offline"],
    ["user record's status", undefined, { status: "idle" }, "idle"],
    ["entry wins over the record", { isOnline: false }, { status: "online" }, "offline"],
    ["record seen 4 minutes ago", undefined, { status: "offline", lastSeen: new Date(now - 4 * MIN).toISOString() }, "idle"],
    ["record seen 6 minutes ago", undefined, { status: "offline", lastSeen: new Date(now - 6 * MIN).toISOString() }, "offline"],
    ["recently seen but an entry exists", { isOnline: false }, { lastSeen: new Date(now - MIN).toISOString() }, "offline"],
  ])("%s", (_name, entry, user, want) => {
    expect(resolveStatus(entry as never, user as never, now)).toBe(want);
  });
});

describe("live updates", () => {
  const playing = { isOnline: true, statusType: "online", activityName: "Chess", activityType: "playing", activityAppId: "9", activityIconHash: "h", activityState: "Winning" };
  it.each([
    ["offline without activity keys clears the activity", { isOnline: false, statusType: "offline" }, { isOnline: false, statusType: "offline", activityName: null, activityAppId: null, activityState: null }],
    ["statusType offline alone also clears it", { statusType: "offline" }, { statusType: "offline", activityName: null, activityType: null }],
    ["activityName null clears the rest but keeps the status", { activityName: null }, { isOnline: true, statusType: "online", activityName: null, activityType: null, activityIconHash: null }],
    ["a status change keeps the activity", { statusType: "dnd" }, { statusType: "dnd", activityName: "Chess", activityState: "Winning" }],
    ["a new activity replaces only its own keys", { activityName: "Go", activityAppId: "10" }, { activityName: "Go", activityAppId: "10", activityIconHash: "h" }],
  ])("%s", (_name, event, want) => {
    processPresenceUpdate({ userId: "u1", ...playing });
    processPresenceUpdate({ userId: "u1", ...event, serverId: "s1", _seq: 7 });
    expect(users().u1).toMatchObject(want);
    expect(users().u1).not.toHaveProperty("serverId");
    expect(users().u1).not.toHaveProperty("_seq");
  });

  it("ignores an event without a user id", () => {
    processPresenceUpdate({ isOnline: true });
    processPresenceUpdate(null);
    expect(users()).toEqual({});
  });

  it("on a crowded map, a live update leaves every other entry's object and most of the map's parts as they were", () => {
    const crowd = Object.fromEntries(Array.from({ length: 10_000 }, (_, i) => [`u_p${i}`, { isOnline: i % 5 === 0 }]));
    seedPresence(Object.entries(crowd).map(([userId, p]) => ({ userId, ...p })));
    const before = presenceState.getState();
    const others = [1, 2, 3, 9_999].map((i) => presenceIn(before, `u_p${i}`));
    updatePresence("u_p7", { isOnline: true, statusType: "dnd" });
    const after = presenceState.getState();
    expect(getPresence("u_p7")).toEqual({ isOnline: true, statusType: "dnd" });
    [1, 2, 3, 9_999].forEach((i, k) => expect(presenceIn(after, `u_p${i}`)).toBe(others[k]));
    expect(after.shards.filter((shard, i) => shard !== before.shards[i])).toHaveLength(1);
    expect(Object.keys(users())).toHaveLength(10_000);
  });
});

describe("a view of a few users", () => {
  it("redraws when one of its users changes, not when somebody else does", () => {
    seedPresence([{ userId: "f1", isOnline: true }, { userId: "f2", isOnline: false }, { userId: "x", isOnline: true }]);
    const ids = ["f1", "f2", "nobody"];
    let renders = 0;
    const { result } = renderHook(() => {
      renders++;
      return usePresenceOf(ids);
    });
    const first = renders;
    act(() => updatePresence("x", { statusType: "dnd" }));
    act(() => updatePresence("stranger", { isOnline: true }));
    expect(renders).toBe(first);
    act(() => updatePresence("f2", { isOnline: true, statusType: "idle" }));
    expect(renders).toBe(first + 1);
    expect(result.current("f2")).toMatchObject({ isOnline: true, statusType: "idle" });
    expect(result.current("f1")).toMatchObject({ isOnline: true });
    expect(result.current("nobody")).toBeUndefined();
  });
});

describe("seeds, batches and roster corrections", () => {
  it("seeds only unknown users, batches merge over everyone", () => {
    updatePresence("u1", { isOnline: true, statusType: "dnd" });
    seedPresence([{ userId: "u1", status: "offline" }, { userId: "u2", status: "idle", customStatus: "brb" }]);
    expect(users().u1.statusType).toBe("dnd");
    expect(users().u2).toMatchObject({ statusType: "idle", isOnline: true, statusText: "brb" });
    setPresenceBatch([{ userId: "u1", statusType: "online", isOnline: true }]);
    expect(users().u1.statusType).toBe("online");
  });

  it("a fresh live update beats an offline roster row until 15 seconds have passed", () => {
    vi.useFakeTimers({ now: 1_000_000 });
    processPresenceUpdate({ userId: "u1", isOnline: true, statusType: "online", activityName: "Chess" });
    vi.advanceTimersByTime(10_000);
    applyRosterPresence([{ userId: "u1", isOnline: false, statusType: "offline" }], "me");
    expect(users().u1).toMatchObject({ isOnline: true, activityName: "Chess" });
    vi.advanceTimersByTime(5_000);
    applyRosterPresence([{ userId: "u1", isOnline: false, statusType: "offline" }], "me");
    expect(users().u1).toMatchObject({ isOnline: false, statusType: "offline", activityName: null });
  });

  it.each([
    ["own user is skipped", { userId: "me", isOnline: false, statusType: "offline" }, "me", { isOnline: true }],
    ["unknown user takes the row", { userId: "u9", isOnline: true, statusType: "idle" }, "me", { isOnline: true, statusType: "idle" }],
    ["same online-ness leaves the entry alone", { userId: "u2", isOnline: true, statusType: "dnd" }, "me", { statusType: "online", activityName: "Chess" }],
    ["invisible entry counts as offline", { userId: "u3", isOnline: true, statusType: "online" }, "me", { isOnline: true, statusType: "online" }],
  ])("%s", (_name, row, own, want) => {
    replacePresence({ me: { isOnline: true, statusType: "online" }, u2: { isOnline: true, statusType: "online", activityName: "Chess" }, u3: { isOnline: true, statusType: "invisible" } });
    applyRosterPresence([row], own);
    expect(users()[row.userId]).toMatchObject(want);
  });

  it("member rows become entries", () => {
    expect(
      presenceFromMemberRows([
        { type: "group", id: "__online__" },
        { type: "member", id: "a", isOnline: true, statusType: "dnd" },
        { type: "member", id: "b", isOnline: true, statusType: "invisible" },
        { type: "member", id: "c", isOnline: false, statusType: "online" },
      ]),
    ).toEqual([
      { userId: "a", isOnline: true, statusType: "dnd" },
      { userId: "b", isOnline: true, statusType: "online" },
      { userId: "c", isOnline: false, statusType: "offline" },
    ]);
  });
});

describe("snapshot resync", () => {
  type Answer = { ok: unknown } | { fail: true };
  function answer(friends: Answer, conversations: Answer) {
    const pending: Record<string, (v?: unknown) => void> = {};
    apiFetch.mockImplementation((url: string) => {
      const a = url.startsWith(`${API_BACKEND}/friends`) ? friends : conversations;
      return new Promise((ok, fail) => (pending[url.startsWith(`${API_BACKEND}/friends`) ? "friends" : "dms"] = () => ("fail" in a ? fail(new Error("down")) : ok(a.ok))));
    });
    return pending;
  }
  const friends = { ok: { friends: [{ userId: "f1", status: "dnd", activityName: "Chess" }, { userId: "f2" }] } };
  const dms = { ok: { conversations: [{ otherUser: { id: "f1", status: "online" } }, { otherUser: { id: "d1", status: "idle", isOnline: true } }] } };

  it("builds a new map from conversations, friends over them and member rows, keeping own and touched entries", async () => {
    replacePresence({ me: { isOnline: true, statusType: "dnd" }, gone: { isOnline: true }, m1: { isOnline: false } });
    setPresenceMemberRows(() => [{ type: "member", id: "m1", isOnline: true, statusType: "idle" }, { type: "member", id: "f2", isOnline: true }]);
    const p = answer(friends, dms);
    const run = resyncPresenceSnapshot("me");
    updatePresence("d1", { isOnline: false, statusType: "offline" });
    p.friends();
    p.dms();
    await run;
    expect(users()).toEqual({
      me: { isOnline: true, statusType: "dnd" },
      f1: { statusType: "dnd", isOnline: true, activityName: "Chess" },
      f2: { statusType: "offline", isOnline: false },
      d1: { isOnline: false, statusType: "offline" },
      m1: { isOnline: true, statusType: "idle" },
    });
    expect(apiFetch.mock.calls.map((c) => c[0]).sort()).toEqual([`${API_BACKEND}/api/dm/conversations?page=1&limit=50`, `${API_BACKEND}/friends/list?limit=500`]);
  });

  it.each([
    ["both answers", dms],
    ["one answer, the other failing", { fail: true } as Answer],
  ])("with %s, a live update made while they ran keeps its newer value", async (_what, conversations) => {
    replacePresence({ f1: { isOnline: true, statusType: "dnd" } });
    const p = answer(friends, conversations);
    const run = resyncPresenceSnapshot("me");
    updatePresence("f1", { isOnline: false, statusType: "offline", activityName: null });
    p.friends();
    p.dms();
    await run;
    expect(users().f1).toEqual({ isOnline: false, statusType: "offline", activityName: null });
  });

  it("a partial failure only merges what arrived", async () => {
    replacePresence({ gone: { isOnline: true }, f1: { isOnline: false, statusType: "offline", statusText: "hi" } });
    const p = answer(friends, { fail: true });
    const run = resyncPresenceSnapshot("me");
    p.friends();
    p.dms();
    await run;
    expect(users().gone).toEqual({ isOnline: true });
    expect(users().f1).toEqual({ isOnline: true, statusType: "dnd", statusText: "hi", activityName: "Chess" });
  });

  it("an older resync that finishes last changes nothing", async () => {
    const first = answer(friends, dms);
    const older = resyncPresenceSnapshot("me");
    const second = answer({ ok: { friends: [] } }, { ok: { conversations: [] } });
    const newer = resyncPresenceSnapshot("me");
    second.friends();
    second.dms();
    await newer;
    first.friends();
    first.dms();
    await older;
    expect(users()).toEqual({});
    expect(getPresence("f1")).toEqual({ isOnline: false });
  });
});
