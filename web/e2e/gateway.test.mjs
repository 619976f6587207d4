import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { control, nothingWithin, pauseClock, setUpRig, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });

const ALICE = ["alice@example.com", "correct-horse-9"];

const received = async (event) => (await control("/gateway/received")).filter((r) => r.event === event);
const gw = (page) => page.evaluate(() => window.__corvelTest.gateway.state());
const connections = () => control("/gateway/connections");
const liveSockets = () => control("/gateway/sockets");
const inject = (event, payload) => control("/gateway/inject", { event, payload });
const seenOf = (page, event) => page.evaluate((e) => window.__corvelTest.gateway.seen().filter((s) => s.event === e), event);
// Real time between clock steps: for the platform's answers to arrive, or for one that should not.
const settle = (ms = 250) => nothingWithin(ms);
const pageNow = (page) => page.evaluate(() => Date.now());

// Stops the page's clock; from here on its timers run only through runFor.
const pause = pauseClock;

// Runs the page clock in steps short of the heartbeat's 15 s acknowledgement wait, letting
// the platform's real-time answers arrive in between.
async function advance(page, ms) {
  for (let left = ms; left > 0; left -= 5000) {
    await page.clock.runFor(Math.min(left, 5000));
    if (left > 5000) await settle(60);
  }
}

// Signed in, connected and paused past the upkeep's early refreshes, heartbeats answered.
async function signInPaused(page, opts) {
  await page.clock.install();
  await signIn(page, opts);
  await pause(page);
  await advance(page, 3500);
  await settle();
}

/** Advances the page clock to just before and just after `delay` ms from now, checking `happened` in between. */
async function straddle(page, delay, happened, { before = delay, after = delay } = {}) {
  await advance(page, before - 100);
  await settle();
  assert.equal(await happened(), false, `not yet ${before - 100} ms in`);
  await advance(page, after - before + 200);
  await until(`${after + 100} ms in`, happened);
}

async function signIn(page, { watch = [], listen = [] } = {}) {
  await page.goto(rig.origin);
  await page.waitForSelector('[data-view="signed-out"]', { state: "attached" });
  if (watch.length) await page.evaluate((w) => window.__corvelTest.gateway.watch(...w), watch);
  for (const event of listen) await page.evaluate((e) => window.__corvelTest.gateway.listen(e), event);
  assert.equal(await page.evaluate(([e, p]) => window.__corvelTest.session.login(e, p, ""), ALICE), true);
  await until("the gateway to connect", async () => (await gw(page)).connected && (await gw(page)).sessionId);
}

describe("gateway connection", () => {
  it("connects after sign-in, authenticates with the session's token and routes SESSION_READY", async (t) => {
    await control("/reset", {});
    const { page, errors } = await rig.open(t);
    await signIn(page, { watch: ["SESSION_READY"] });
    const jwt = await page.evaluate(() => window.__corvelTest.session.state().jwt);
    const [auth] = await received("authenticate");
    assert.deepEqual(auth.payload, { jwt, suppressIntents: 0 });
    const seen = await until("SESSION_READY", () => page.evaluate(() => window.__corvelTest.gateway.seen()).then((s) => s.length && s));
    assert.equal(seen[0].event, "SESSION_READY");
    assert.equal(seen[0].payload._seq, 1);
    const [beat] = await until("a heartbeat", () => received("heartbeat").then((r) => r.length && r));
    assert.deepEqual(beat.payload, { userId: "u_alice", activeServerId: null, jwt });
    assert.equal((await connections()).length, 1);
    assert.deepEqual(errors, []);
  });

  it("a healthy first connection never shows the reconnecting banner; a dropped one does", async (t) => {
    await control("/reset", {});
    const { page } = await rig.open(t, {
      init: () => {
        window.__bannerSeen = false;
        new MutationObserver(() => {
          if (document.querySelector(".gateway-banner")) window.__bannerSeen = true;
        }).observe(document, { childList: true, subtree: true });
      },
    });
    await signIn(page);
    // Room for the status samples after the connection, at which a banner would have shown.
    await nothingWithin(1500);
    assert.equal(await page.evaluate(() => window.__bannerSeen), false);
    await control("/gateway/engine", { transports: [] });
    await control("/gateway/drop", {});
    await page.locator(".gateway-banner", { hasText: "Reconnecting to Corvel..." }).waitFor();
  });

  it("a dropped socket reconnects after the back-off and resumes; injected events reach their processor once", async (t) => {
    await control("/reset", {});
    const { page } = await rig.open(t);
    await signInPaused(page, { watch: ["TASK_CREATE", "SOCKET_RECONNECTED"] });
    await inject("TASK_CREATE", { id: "t1" });
    await until("t1", async () => (await seenOf(page, "TASK_CREATE")).length === 1);
    const first = await gw(page);
    assert.equal(first.lastSeq, 2); // SESSION_READY was 1

    await control("/gateway/drop", {});
    await until("the client to see the drop", async () => (await gw(page)).pendingReconnect);
    await inject("TASK_CREATE", { id: "t2" }); // missed: kept for the resume
    await straddle(page, 1000, async () => (await connections()).length === 2, { before: 750, after: 1250 });
    await until("authentication", async () => (await gw(page)).sessionId !== first.sessionId);
    await until("resume", async () => (await received("resume")).length === 1);
    const [resume] = await received("resume");
    assert.deepEqual(resume.payload, { sessionId: first.sessionId, lastSeq: 2, jwt: resume.payload.jwt });
    await inject("TASK_CREATE", { id: "t3" });
    await until("t3", async () => (await seenOf(page, "TASK_CREATE")).length >= 3);
    await settle();
    assert.deepEqual((await seenOf(page, "TASK_CREATE")).map((s) => s.payload.id), ["t1", "t2", "t3"]);
    assert.equal((await seenOf(page, "SOCKET_RECONNECTED")).length, 1);
    assert.equal((await liveSockets()).length, 1);
  });

  it("withheld heartbeat acks: 15 s after the latest heartbeat the connection is replaced and resumed", async (t) => {
    await control("/reset", {});
    await control("/gateway/mode", { withholdAck: true });
    const { page } = await rig.open(t);
    await signInPaused(page);
    const before = await gw(page);
    const replaced = async () => (await gw(page)).generation > before.generation;
    // Measured from the latest heartbeat each time: the worker may beat in between.
    const untilDue = async () => (await gw(page)).lastBeatAt + 15000 - (await pageNow(page));
    await advance(page, (await untilDue()) - 100);
    await settle();
    assert.equal(await replaced(), false);
    assert.equal((await liveSockets()).length, 1); // the transport is still up
    await page.clock.runFor((await untilDue()) + 100);
    await until("the replacement", replaced);
    await until("the new connection", async () => (await connections()).length === 2);
    await until("resume", async () => (await received("resume")).length === 1);
    const [resume] = await received("resume");
    assert.equal(resume.payload.sessionId, before.sessionId);
    assert.equal(resume.payload.lastSeq, 1);
    await until("one live socket", async () => (await liveSockets()).length === 1);
  });

  it("withheld SESSION_READY: re-requested at 20, 40 and 60 s, SESSION_READY_FAILED at 80 s", async (t) => {
    await control("/reset", {});
    // The page clock jumps further than engine.io's own ping timeout would allow.
    await control("/gateway/mode", { withholdReady: true, pingIntervalMs: 600000, pingTimeoutMs: 600000 });
    const { page } = await rig.open(t);
    await signInPaused(page, { watch: ["SESSION_READY_FAILED"], listen: ["authenticated"] });
    const [auth] = await page.evaluate(() => window.__corvelTest.gateway.heard());
    const requests = async () => (await received("request_session_ready")).length;
    const failed = async () => (await seenOf(page, "SESSION_READY_FAILED")).length > 0;
    for (const [at, n] of [[20000, 1], [40000, 2], [60000, 3]]) {
      await advance(page, at - 100 - ((await pageNow(page)) - auth.at));
      await settle();
      assert.equal(await requests(), n - 1);
      await page.clock.runFor(200);
      await until(`request ${n}`, async () => (await requests()) === n);
    }
    await advance(page, 80000 - 100 - ((await pageNow(page)) - auth.at));
    await settle();
    assert.equal(await failed(), false);
    await page.clock.runFor(200);
    await until("SESSION_READY_FAILED", failed);
    assert.deepEqual((await seenOf(page, "SESSION_READY_FAILED"))[0].payload, { reason: "timeout" });
    assert.equal((await gw(page)).connected, true);
  });

  it("rejected authentications are retried after growing delays and the persistent failure is shown", async (t) => {
    await control("/reset", {});
    const { page } = await rig.open(t);
    await signInPaused(page);
    // Without jitter the delays are exact (a jittered 2 s one may fall inside the 2 s cool-down).
    await page.evaluate(() => (Math.random = () => 0.5));
    await control("/gateway/mode", { rejectAuth: 1000 });
    await control("/gateway/drop", {});
    // Each delay runs from the rejection's handling to the next connection, in 100 ms steps.
    const delays = [];
    for (let i = 0; i < 4; i++) {
      await until("the next reconnection to be pending", async () => {
        const s = await gw(page);
        return !s.connected && s.pendingReconnect;
      });
      const { generation } = await gw(page);
      const from = await pageNow(page);
      while ((await gw(page)).generation === generation) await page.clock.runFor(100);
      delays.push((await pageNow(page)) - from);
    }
    // 1 s, 2 s, 4 s, 8 s, each ±25 %; a 2 s one that falls inside the 2 s cool-down is retried 2 s later.
    const within = (d, lo, hi) => d >= lo && d <= hi + 100;
    assert.ok(within(delays[0], 750, 1250), `delays ${delays}`);
    assert.ok(within(delays[1], 2000, 2500) || within(delays[1], 3500, 4500), `delays ${delays}`);
    assert.ok(within(delays[2], 3000, 5000), `delays ${delays}`);
    assert.ok(within(delays[3], 6000, 10000), `delays ${delays}`);
    assert.ok(delays[3] > delays[2] && delays[2] > delays[0], `delays ${delays}`);
    await until("the last rejection", async () => (await gw(page)).pendingReconnect);
    assert.equal((await gw(page)).reconnectAttempts, 4);
    await advance(page, 6000); // past the 5 s grace, before the next attempt
    const overlay = page.getByRole("status").filter({ hasText: "Still reconnecting — attempt 4" });
    await overlay.waitFor();
    assert.match(await overlay.innerText(), /Things that often help/);
    assert.equal(await page.getByRole("alert").filter({ hasText: "Connection keeps dropping" }).count(), 0);

    // In a call the banner stays instead of the overlay.
    await page.evaluate(() => window.__corvelTest.gateway.setInCall(true));
    await page.clock.runFor(1000);
    const banner = page.getByRole("alert").filter({ hasText: "Connection keeps dropping — attempt 4" });
    await banner.waitFor();
    assert.match(await banner.innerText(), /Usually a local network, firewall, VPN or ISP issue/);
    assert.equal(await overlay.count(), 0);
  });
});

describe("gateway events and sign-out", () => {
  it("SESSION_REVOKED for another session is ignored; for this session it signs out and closes the connection", async (t) => {
    await control("/reset", {});
    const { page } = await rig.open(t);
    await signIn(page);
    await inject("SESSION_REVOKED", { sessionId: "s_someone_else", reason: "admin" });
    await settle(500);
    assert.equal((await gw(page)).connected, true);
    assert.equal(await page.locator('[data-view="signed-in"]').count(), 1);

    const sid = await page.evaluate(() => localStorage.getItem("corvel_session_id"));
    await inject("SESSION_REVOKED", { sessionId: sid, reason: "admin" });
    await page.waitForSelector('[data-view="signed-out"]', { state: "attached" });
    await until("the socket to close", async () => (await liveSockets()).length === 0);
    assert.equal(await page.evaluate(() => localStorage.getItem("corvel_refresh_token")), null);
    assert.equal((await gw(page)).userId, null);
  });

  it("FORCE_LOGOUT signs out, marking an under-age sign-out for the sign-in page", async (t) => {
    await control("/reset", {});
    const { page } = await rig.open(t);
    await signIn(page);
    await inject("FORCE_LOGOUT", { reason: "account_underage" });
    await page.waitForSelector('[data-view="signed-out"]', { state: "attached" });
    // The sign-in page shows the mark's notice and takes the mark, so it explains once.
    await page.getByText("Corvel is for people aged 13 and over", { exact: false }).waitFor();
    assert.equal(await page.evaluate(() => sessionStorage.getItem("corvel:underage-signout")), null);
    await until("the socket to close", async () => (await liveSockets()).length === 0);
  });

  it("sign-out closes the connection and nothing reconnects", async (t) => {
    await control("/reset", {});
    const { page } = await rig.open(t);
    await signInPaused(page);
    await page.evaluate(() => window.__corvelTest.session.logout());
    await until("the socket to close", async () => (await liveSockets()).length === 0);
    await advance(page, 30000);
    await settle(500);
    assert.equal((await connections()).length, 1);
    assert.equal((await gw(page)).pendingReconnect, false);
  });

  it("a server ping is answered through its acknowledgement and with pong and a heartbeat", async (t) => {
    await control("/reset", {});
    const { page } = await rig.open(t);
    await signIn(page);
    const beats = (await received("heartbeat")).length;
    const [answer] = await control("/gateway/ping", {});
    assert.equal(answer.pong, true);
    assert.equal(answer.userId, "u_alice");
    await until("pong", async () => (await received("pong")).length === 1);
    const [pong] = await received("pong");
    assert.deepEqual(Object.keys(pong.payload).sort(), ["jwt", "timestamp", "userId"]);
    assert.equal(pong.payload.timestamp, answer.timestamp);
    await until("a heartbeat", async () => (await received("heartbeat")).length > beats);
  });

  it("an event emitted to this user arrives once with its sequence number; one to another user never does", async (t) => {
    await control("/reset", {});
    const { page } = await rig.open(t);
    await signIn(page);
    await page.evaluate(() => {
      window.__emitted = [];
      window.__corvelTest.eventRouter.register("TASK_UPDATE", (p) => void window.__emitted.push(p));
    });
    await control("/gateway/emit", { event: "TASK_UPDATE", payload: { id: "bob's" }, to: "u_bob" });
    await control("/gateway/emit", { event: "TASK_UPDATE", payload: { id: "alice's" }, seq: 40, to: "u_alice" });
    // Bob's event went out first: had it reached this socket, it would have been routed before Alice's.
    await until("alice's event", () => page.evaluate(() => window.__emitted.length > 0));
    assert.deepEqual(await page.evaluate(() => window.__emitted), [{ id: "alice's", _seq: 40 }]);
    assert.equal(await page.evaluate(() => window.__corvelTest.gateway.state().lastSeq), 40);
  });

  it("a reset puts back the engine timing a test changed", async (t) => {
    await control("/reset", {});
    await control("/gateway/mode", { pingIntervalMs: 600000, pingTimeoutMs: 600000 });
    await control("/reset", {});
    const { page } = await rig.open(t);
    await signIn(page);
    const timing = await page.evaluate(() => {
      // What the handshake announced, as engine.io's client keeps it.
      const engine = window.__corvelTest.socketService.socket.io.engine;
      return [engine._pingInterval, engine._pingTimeout];
    });
    assert.deepEqual(timing, [25000, 20000]);
  });

  it("falls back to long polling when WebSocket is blocked", async (t) => {
    await control("/reset", {});
    await control("/gateway/engine", { transports: ["polling"] });
    t.after(() => control("/gateway/engine", { transports: ["polling", "websocket"] }));
    const { page } = await rig.open(t);
    await signIn(page);
    const [conn] = await connections();
    assert.equal(conn.transport, "polling");
  });
});
