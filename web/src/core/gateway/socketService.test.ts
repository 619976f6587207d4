import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeSocket } from "./fakeSocket";

vi.mock("socket.io-client", () => ({ io: (url: string, opts: Record<string, unknown>) => new FakeSocket(url, opts) }));

const session = vi.hoisted(() => ({
  token: "tok-1" as string | null,
  refresh: vi.fn<() => Promise<string | null>>(),
}));
vi.mock("./sessionAdapter", () => ({
  gatewaySession: { token: () => session.token, refresh: () => session.refresh(), userId: () => "u1", onUserChange: () => () => {} },
}));

type Service = import("./socketService").SocketService;
let svc: Service;
let routed: Array<[string, unknown]>;

beforeEach(async () => {
  vi.useFakeTimers();
  vi.resetModules();
  vi.spyOn(Math, "random").mockReturnValue(0.5); // no jitter: 1 s, 2 s, 4 s …
  vi.spyOn(console, "error").mockImplementation(() => {});
  FakeSocket.all = [];
  session.token = "tok-1";
  session.refresh.mockReset().mockResolvedValue("tok-2");
  await (await import("./transport")).loadTransport();
  svc = (await import("./socketService")).socketService;
  routed = [];
  svc.setRouter((e, p) => void routed.push([e, p]));
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** Connects, lets the transport come up and answers the authentication. */
function up(answer: Record<string, unknown> = { success: true, sessionId: "gw1" }): FakeSocket {
  if (!svc.userId) expect(svc.connect("u1")).toBe(true);
  const s = FakeSocket.last;
  s.serverConnect();
  s.serverEmit("authenticated", answer);
  return s;
}

/** Lets time pass in 1 s steps, acknowledging every heartbeat. */
function run(s: FakeSocket, ms: number): void {
  s.serverEmit("heartbeatAck");
  for (let i = 0; i < ms / 1000; i++) {
    vi.advanceTimersByTime(1000);
    s.serverEmit("heartbeatAck");
  }
}

describe("connect and reconnect", () => {
  it("opens one connection with the library's reconnection off and a token callback", async () => {
    expect(svc.connect("")).toBe(false);
    expect(svc.connect("u1")).toBe(true);
    expect(svc.connect("u1")).toBe(false); // cool-down
    expect(FakeSocket.all).toHaveLength(1);
    const { opts } = FakeSocket.last;
    expect(opts).toMatchObject({ transports: ["websocket", "polling"], tryAllTransports: true, reconnection: false, timeout: 20000 });
    session.token = "tok-now";
    const cb = vi.fn();
    opts.auth(cb);
    expect(cb).toHaveBeenCalledWith({ jwt: "tok-now" });
    FakeSocket.last.serverConnect();
    expect(svc.connect("u1")).toBe(true);
    expect(FakeSocket.all).toHaveLength(1);
  });

  it("a sign-out ends the cool-down: the next account connects at once", () => {
    expect(svc.connect("u1")).toBe(true);
    svc.disconnect();
    expect(svc.connect("u2")).toBe(true);
    expect(FakeSocket.all).toHaveLength(2);
    expect(svc.snapshot().userId).toBe("u2");
  });

  it("a reconnection refused by the cool-down is retried 2 s later", () => {
    svc.connect("u1");
    FakeSocket.last.connectError();
    vi.advanceTimersByTime(1000); // back-off fires inside the 2 s cool-down
    expect(FakeSocket.all).toHaveLength(1);
    vi.advanceTimersByTime(1999);
    expect(FakeSocket.all).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(FakeSocket.all).toHaveLength(2);
    expect(svc.reconnectAttempts).toBe(1);
  });

  it("a dropped transport reconnects after growing delays, reset by a successful authentication", () => {
    const s = up();
    vi.advanceTimersByTime(5000);
    const times: number[] = [];
    let start = Date.now();
    for (let i = 0; i < 4; i++) {
      FakeSocket.last.serverDisconnect();
      const n = FakeSocket.all.length;
      while (FakeSocket.all.length === n) vi.advanceTimersByTime(100);
      times.push(Date.now() - start);
      start = Date.now();
      FakeSocket.last.serverConnect(); // transport up, but no authentication answer
    }
    expect(times).toEqual([1000, 2000, 4000, 8000]);
    expect(s.closed).toBe(true);
    FakeSocket.last.serverEmit("authenticated", { success: true });
    FakeSocket.last.serverEmit("heartbeatAck");
    vi.advanceTimersByTime(5000);
    FakeSocket.last.serverDisconnect();
    vi.advanceTimersByTime(1000);
    expect(FakeSocket.all).toHaveLength(6);
  });

  it("events of a replaced connection reach nobody", () => {
    const old = up();
    old.serverDisconnect();
    vi.advanceTimersByTime(3000);
    const fresh = FakeSocket.last;
    expect(fresh).not.toBe(old);
    old.serverEmit("MESSAGE_CREATE", { id: "late" });
    fresh.serverConnect();
    fresh.serverEmit("MESSAGE_CREATE", { id: "new" });
    expect(routed.filter(([e]) => e === "MESSAGE_CREATE")).toEqual([["MESSAGE_CREATE", { id: "new" }]]);
  });

  it("RECONNECT_REQUIRED replaces the connection after the server's delay, 2 s when none is given", () => {
    const s = up();
    s.serverEmit("RECONNECT_REQUIRED", { delay: 5000, reason: "deploy" });
    s.serverDisconnect(); // a drop does not cut the server's delay short
    vi.advanceTimersByTime(4999);
    expect(FakeSocket.all).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(FakeSocket.all).toHaveLength(2);
    const t = up();
    vi.advanceTimersByTime(3000);
    t.serverEmit("RECONNECT_REQUIRED", {});
    vi.advanceTimersByTime(2000);
    expect(t.closed).toBe(true);
    expect(FakeSocket.all).toHaveLength(3);
  });

  it("30 s of stable authenticated connection returns the attempt count to 0", () => {
    svc.connect("u1");
    for (let i = 0; i < 3; i++) {
      FakeSocket.last.connectError();
      vi.advanceTimersByTime(10000);
    }
    expect(svc.reconnectAttempts).toBe(3);
    up().serverEmit("heartbeatAck");
    vi.advanceTimersByTime(29999);
    expect(svc.reconnectAttempts).toBe(3);
    vi.advanceTimersByTime(1);
    expect(svc.reconnectAttempts).toBe(0);
  });

  it("disconnect forgets the gateway session, so the next sign-in starts without resume", () => {
    const s = up();
    s.serverEmit("MESSAGE_CREATE", { _seq: 4 });
    svc.disconnect();
    expect(s.closed).toBe(true);
    vi.advanceTimersByTime(60000);
    expect(FakeSocket.all).toHaveLength(1);
    const next = up({ success: true, sessionId: "gw2" });
    expect(next.sentOf("resume")).toEqual([]);
  });
});

describe("authentication", () => {
  it("sends authenticate on connect and retries once with a refreshed token", async () => {
    svc.connect("u1");
    const s = FakeSocket.last;
    s.serverConnect();
    expect(s.sentOf("authenticate")).toEqual([{ jwt: "tok-1", suppressIntents: 0 }]);
    s.serverEmit("authenticated", { success: false, message: "expired" });
    await vi.advanceTimersByTimeAsync(0);
    expect(session.refresh).toHaveBeenCalledTimes(1);
    expect(s.sentOf("authenticate")).toEqual([
      { jwt: "tok-1", suppressIntents: 0 },
      { jwt: "tok-2", suppressIntents: 0 },
    ]);
    s.serverEmit("authenticated", { success: true, sessionId: "gw1" });
    expect(s.closed).toBe(false);
    expect(svc.snapshot().sessionId).toBe("gw1");
  });

  it.each([
    ["a second rejection", "tok-2"],
    ["a refresh without a token", null],
  ])("after %s the connection is closed and retried after the back-off's growing delays", async (_name, refreshed) => {
    session.refresh.mockResolvedValue(refreshed);
    svc.connect("u1");
    const delays: number[] = [];
    for (let i = 0; i < 3; i++) {
      const s = FakeSocket.last;
      s.serverConnect();
      s.serverEmit("authenticated", { success: false });
      await vi.advanceTimersByTimeAsync(0);
      if (refreshed) s.serverEmit("authenticated", { success: false });
      expect(s.closed).toBe(true);
      const t0 = Date.now();
      const n = FakeSocket.all.length;
      while (FakeSocket.all.length === n) await vi.advanceTimersByTimeAsync(250);
      delays.push(Date.now() - t0);
    }
    // The first 1 s delay falls inside the cool-down, which retries 2 s later.
    expect(delays).toEqual([3000, 2000, 4000]);
    expect(svc.reconnectAttempts).toBe(3);
  });

  it("delivers authenticated to direct listeners on success and on failure, also after reconnecting", async () => {
    const heard: unknown[] = [];
    const cb = (a: unknown) => void heard.push(a);
    svc.on("authenticated", cb);
    svc.on("authenticated", cb); // a duplicate is ignored
    const s = up({ success: false, message: "no" });
    await vi.advanceTimersByTimeAsync(0);
    s.serverEmit("authenticated", { success: true, sessionId: "gw1" });
    s.serverDisconnect();
    vi.advanceTimersByTime(3000);
    up({ success: true, sessionId: "gw2" });
    expect(heard).toEqual([{ success: false, message: "no" }, { success: true, sessionId: "gw1" }, { success: true, sessionId: "gw2" }]);
    expect(FakeSocket.last.listenerCount("authenticated")).toBe(2); // our own handler and the listener
  });

  it("refuses non-function callbacks and stops delivering after unsubscribe", () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    svc.on("X", "nope" as never);
    expect(errors.mock.calls[0].join(" ")).toContain("Invalid callback for event: X");
    const cb = vi.fn();
    const off = svc.on("X", cb);
    const s = up();
    s.serverEmit("X", 1);
    off();
    s.serverEmit("X", 2);
    expect(cb.mock.calls).toEqual([[1]]);
  });
});

describe("resume and SOCKET_RECONNECTED", () => {
  it("resumes with the previous session id and the highest _seq after a drop", () => {
    const s = up({ success: true, sessionId: "gw1" });
    for (let seq = 1; seq <= 57; seq++) s.serverEmit("MESSAGE_CREATE", { _seq: seq });
    s.serverEmit("MESSAGE_CREATE", { _seq: 3 }); // late and lower: not a new high
    expect(routed.filter(([e]) => e === "SOCKET_RECONNECTED")).toEqual([]);
    s.serverDisconnect();
    vi.advanceTimersByTime(3000);
    const t = up({ success: true, sessionId: "gw2" });
    expect(t.sentOf("resume")).toEqual([{ sessionId: "gw1", lastSeq: 57, jwt: "tok-1" }]);
    expect(svc.snapshot().lastSeq).toBe(0);
    t.serverEmit("TYPING_START", { _seq: 2 });
    expect(svc.snapshot().lastSeq).toBe(2);
    expect(routed.filter(([e]) => e === "SOCKET_RECONNECTED")).toEqual([["SOCKET_RECONNECTED", {}]]);
  });

  it("a reconnection that needed a token refresh still counts as a reconnection", async () => {
    up();
    FakeSocket.last.serverDisconnect();
    vi.advanceTimersByTime(3000);
    const t = up({ success: false });
    await vi.advanceTimersByTimeAsync(0);
    t.serverEmit("authenticated", { success: true, sessionId: "gw1" });
    expect(routed.filter(([e]) => e === "SOCKET_RECONNECTED")).toHaveLength(1);
  });

  it("resumed adopts a new session id and asks for a full sync when told", () => {
    const s = up({ success: true, sessionId: "gw1" });
    s.serverEmit("MESSAGE_CREATE", { _seq: 9 });
    s.serverEmit("resumed", { sessionId: "gw1", fullSync: false });
    expect(svc.snapshot().lastSeq).toBe(9);
    s.serverEmit("resumed", { sessionId: "gw9", fullSync: true });
    expect(svc.snapshot()).toMatchObject({ sessionId: "gw9", lastSeq: 0 });
    expect(routed.map(([e]) => e)).toEqual(["MESSAGE_CREATE", "SESSION_FULL_SYNC"]);
  });
});

describe("heartbeat", () => {
  it("beats at once and every 30 s with the user and active server", () => {
    const s = up();
    svc.setActiveServer("srv1");
    expect(s.sentOf("setActiveServer")).toEqual([{ serverId: "srv1" }]);
    expect(s.sentOf("heartbeat")).toEqual([{ userId: "u1", activeServerId: null, jwt: "tok-1" }]);
    s.serverEmit("heartbeatAck");
    vi.advanceTimersByTime(30000);
    expect(s.sentOf("heartbeat")[1]).toEqual({ userId: "u1", activeServerId: "srv1", jwt: "tok-1" });
  });

  it("replaces a connection whose heartbeat goes unacknowledged for 15 s, though the transport is up", () => {
    const s = up();
    vi.advanceTimersByTime(14999);
    expect(FakeSocket.all).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(s.closed).toBe(true);
    expect(FakeSocket.all).toHaveLength(2);
  });

  it("an acknowledgement cancels the wait, and the next heartbeat starts a new one", () => {
    const s = up();
    vi.advanceTimersByTime(10000);
    s.serverEmit("heartbeatAck");
    vi.advanceTimersByTime(20000 + 14999); // second beat at 30 s, still unanswered
    expect(FakeSocket.all).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(FakeSocket.all).toHaveLength(2);
  });

  it("a page that becomes visible beats when the last heartbeat is more than 5 s old", () => {
    const s = up();
    vi.spyOn(document, "visibilityState", "get").mockReturnValue("visible");
    const visible = () => document.dispatchEvent(new Event("visibilitychange"));
    vi.advanceTimersByTime(5000);
    s.serverEmit("heartbeatAck");
    visible();
    expect(s.sentOf("heartbeat")).toHaveLength(1);
    vi.advanceTimersByTime(1);
    visible();
    expect(s.sentOf("heartbeat")).toHaveLength(2);
  });

  it("answers a server ping through its acknowledgement, with pong and a heartbeat", () => {
    const s = up();
    const ack = vi.fn();
    s.serverEmit("ping", { t: 1 }, ack);
    expect(ack).toHaveBeenCalledWith({ pong: true, userId: "u1", timestamp: Date.now() });
    expect(s.sentOf("pong")).toEqual([{ userId: "u1", timestamp: Date.now(), jwt: "tok-1" }]);
    expect(s.sentOf("heartbeat")).toHaveLength(2);
    expect(routed).toEqual([]);
  });
});

describe("readiness watchdog", () => {
  it("re-requests SESSION_READY at 20, 40 and 60 s and reports the failure at 80 s", () => {
    const s = up();
    const at = (ms: number) => run(s, ms);
    at(19000);
    expect(s.sentOf("request_session_ready")).toHaveLength(0);
    at(1000);
    expect(s.sent.filter((e) => e.event === "request_session_ready")).toEqual([{ event: "request_session_ready", args: [] }]);
    at(40000);
    expect(s.sentOf("request_session_ready")).toHaveLength(3);
    expect(routed).toEqual([]);
    at(20000);
    expect(s.sentOf("request_session_ready")).toHaveLength(3);
    expect(routed).toEqual([["SESSION_READY_FAILED", { reason: "timeout" }]]);
  });

  it("SESSION_READY stops the watchdog and resets its count", () => {
    const s = up();
    run(s, 20000);
    s.serverEmit("SESSION_READY", { servers: {} });
    run(s, 70000);
    expect(s.sentOf("request_session_ready")).toHaveLength(1);
  });
});

describe("emit", () => {
  it.each([
    [{ a: 1 }, { a: 1, jwt: "tok-1" }],
    ["text", { jwt: "tok-1", data: "text" }],
    [[1, 2], { jwt: "tok-1", data: [1, 2] }],
    [undefined, { jwt: "tok-1", data: undefined }],
  ])("sends %j as %j", (payload, wire) => {
    const s = up();
    expect(svc.emit("X", payload)).toBe(true);
    expect(s.sentOf("X")).toEqual([wire]);
  });

  it("returns false and never queues while disconnected", () => {
    expect(svc.emit("X", {})).toBe(false);
    const s = up();
    expect(s.sentOf("X")).toEqual([]);
  });

  it("emitAsync resolves with the acknowledgement and rejects in three ways", async () => {
    await expect(svc.emitAsync("X", {})).rejects.toThrow("Not connected");
    const s = up();
    const answer = (n: number, value: unknown) => (s.sent.filter((e) => e.event === "X")[n].args[1] as (v: unknown) => void)(value);
    const ok = svc.emitAsync("X", { a: 1 });
    answer(0, { done: true });
    await expect(ok).resolves.toEqual({ done: true });
    const refused = svc.emitAsync("X", {});
    answer(1, { error: "VOICE_BUSY" });
    await expect(refused).rejects.toThrow("VOICE_BUSY");
    const silent = svc.emitAsync("X", {});
    const check = expect(silent).rejects.toThrow("Socket emit timeout");
    vi.advanceTimersByTime(10000);
    await check;
  });

  it("refresh sends a heartbeat when connected, reconnects otherwise, and needs a user", () => {
    expect(svc.refresh()).toBe(false);
    const s = up();
    run(s, 5000);
    expect(svc.refresh()).toBe(true);
    expect(s.sentOf("heartbeat")).toHaveLength(2);
    s.serverDisconnect();
    svc.refresh();
    expect(FakeSocket.all).toHaveLength(2);
  });
});

describe("avatar normalisation", () => {
  it.each([
    ["MESSAGE_CREATE", { userAvatar: "a.png", userAvatarUrl: "b.png" }, { avatarUrl: "a.png" }],
    ["USER_UPDATE", { userAvatarUrl: "b.png" }, { avatarUrl: "b.png" }],
    ["TYPING_START", { avatarUrl: "keep.png", userAvatar: "old.png" }, { avatarUrl: "keep.png" }],
    ["CHANNEL_UPDATE", { userAvatar: "a.png" }, { userAvatar: "a.png" }],
    [
      "VOICE_STATE_SYNC",
      { states: { c1: { u1: { userAvatar: "x.png" }, u2: { avatarUrl: "y.png", userAvatarUrl: "z.png" } } } },
      { states: { c1: { u1: { avatarUrl: "x.png" }, u2: { avatarUrl: "y.png" } } } },
    ],
  ])("%s %j", (event, payload, expected) => {
    const s = up();
    s.serverEmit(event, payload);
    expect(routed).toEqual([[event, expected]]);
  });
});

describe("the connection library loading with the first connection", () => {
  async function fresh(): Promise<Service> {
    vi.resetModules();
    return (await import("./socketService")).socketService;
  }

  it("opens once the library has loaded, and a sign-out while loading opens nothing", async () => {
    const a = await fresh();
    expect(a.connect("u1")).toBe(true);
    expect(FakeSocket.all).toHaveLength(0);
    await vi.dynamicImportSettled();
    expect(FakeSocket.all).toHaveLength(1);

    const b = await fresh();
    b.connect("u1");
    b.disconnect();
    await vi.dynamicImportSettled();
    expect(FakeSocket.all).toHaveLength(1);
  });
});

