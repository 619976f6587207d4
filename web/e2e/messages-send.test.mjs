// Sending, uploads and the chat overlay feed in Chromium against the test platform: the send
// queue's answers to the platform's failures, both orders of the HTTP answer and the echo,
// uploads with progress and abort, and what the feed does while the overlay is hidden.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { URLS, bridgeOf, control, nothingWithin, setUpRig, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });

const DEMO = ["demo@corvel.test", "corvel-demo-2026", ""];
const CHANNEL = "c_hq_general";
const SERVER = "s_hq";
const UPLOAD = `${URLS.rest}/files/upload/channel/${SERVER}/${CHANNEL}`;

/** Signed in; with `clock` the page's timers run on Playwright's clock. */
async function signedIn(t, { clock = false } = {}) {
  await control("/reset", {});
  const opened = await rig.open(t);
  const { page } = opened;
  if (clock) await page.clock.install();
  await page.goto(rig.origin);
  await page.waitForFunction(() => window.__corvelTest?.session && !window.__corvelTest.session.state().isLoading);
  assert.equal(await page.evaluate((a) => window.__corvelTest.session.login(...a), DEMO), true);
  await page.waitForFunction(() => window.__corvelTest.servers.state().readStatesHydrated);
  return opened;
}

/** Opens the channel in the main pane and waits for its first page. */
async function openChannel(page, key = CHANNEL) {
  await page.evaluate((k) => window.__corvelTest.messages.setActiveChannel(k, false), key);
  await page.waitForFunction((k) => window.__corvelTest.messages.getBuffer(k)?.ready, key);
}

const windowOf = (page, key = CHANNEL) =>
  page.evaluate((k) => window.__corvelTest.messages.getBuffer(k).messages.map((m) => ({ id: m.id, content: m.content, status: m._status ?? null, type: m._errorType ?? null })), key);

const send = (page, content) =>
  page.evaluate(
    ([c, ch, s]) => window.__corvelTest.send.sendMessage({ content: c, channelId: ch, serverId: s, isDirect: false, senderId: "u_demo", timestamp: new Date().toISOString() }),
    [content, CHANNEL, SERVER],
  );

const sendRequests = async () => (await control("/requests?route=/send_message")).filter((r) => r.method === "POST");

describe("sending", () => {
  for (const echo of ["before", "after"]) {
    it(`confirms a send once, with the echo ${echo} the answer`, async (t) => {
      const { page, errors } = await signedIn(t);
      await openChannel(page);
      await page.evaluate(() => window.__corvelTest.gateway.watch("MESSAGE_CREATE"));
      await control("/messages/mode", { echo });
      const result = await send(page, `hello ${echo}`);
      assert.equal(result.success, true);
      const id = result.message.id;
      // Both have arrived once the answer is in and the echo routed.
      await until("the echo", () => page.evaluate((m) => window.__corvelTest.gateway.seen().some((s) => s.event === "MESSAGE_CREATE" && JSON.stringify(s.payload).includes(m)), id));
      const mine = (await windowOf(page)).filter((m) => m.content === `hello ${echo}`);
      assert.deepEqual(mine, [{ id, content: `hello ${echo}`, status: null, type: null }]);
      assert.equal((await sendRequests()).length, 1);
      assert.deepEqual(errors, []);
    });
  }

  it("holds a send while offline and sends it once back online", async (t) => {
    const { page, context } = await signedIn(t);
    await openChannel(page);
    await context.setOffline(true);
    await page.evaluate(([ch, s]) => {
      window.__offlineSend = window.__corvelTest.send.sendMessage({ content: "from the train", channelId: ch, serverId: s, isDirect: false });
    }, [CHANNEL, SERVER]);
    await until("the held copy", async () => (await windowOf(page)).some((m) => m.content === "from the train"));
    // A send tried offline fails at once; give it the time to show.
    await nothingWithin(300);
    assert.deepEqual((await windowOf(page)).filter((m) => m.content === "from the train").map((m) => m.status), ["sending"]);
    assert.equal((await sendRequests()).length, 0);
    await context.setOffline(false);
    const result = await page.evaluate(() => window.__offlineSend);
    assert.equal(result.success, true);
    assert.equal((await sendRequests()).length, 1);
    assert.deepEqual((await windowOf(page)).filter((m) => m.content === "from the train").map((m) => m.status), [null]);
  });

  it("fails the copy after a first try and three retries of 503, then Retry sends one direct request", async (t) => {
    const { page } = await signedIn(t);
    await openChannel(page);
    await control("/scenario", { route: "/send_message", method: "POST", status: 503, body: { message: "Service unavailable" }, times: 4 });
    const result = await send(page, "try hard");
    assert.deepEqual(result, { success: false, error: "Service unavailable" });
    assert.equal((await sendRequests()).length, 4);
    const [copy] = (await windowOf(page)).filter((m) => m.content === "try hard");
    assert.equal(copy.status, "failed");
    const retried = await page.evaluate((id) => window.__corvelTest.send.retryMessage(id), copy.id);
    assert.equal(retried.success, true);
    // No resend of its own after the one asked for.
    await nothingWithin(300);
    const requests = await sendRequests();
    assert.equal(requests.length, 5);
    assert.equal(requests[4].body.nonce, copy.id);
    assert.deepEqual((await windowOf(page)).filter((m) => m.content === "try hard").map((m) => [m.id === retried.message.id, m.status]), [[true, null]]);
  });

  it("fails a typed 429 at once with the server's message and wait", async (t) => {
    const { page } = await signedIn(t);
    await openChannel(page);
    await control("/scenario", {
      route: "/send_message",
      method: "POST",
      status: 429,
      headers: { "Retry-After": "9" },
      body: { message: "Slow down", type: "slowmode_active" },
      times: 1,
    });
    const result = await send(page, "too quick");
    assert.deepEqual(result, { success: false, error: "Slow down", type: "slowmode_active", reason: null, retryAfter: 9 });
    // Not sent again by itself.
    await nothingWithin(300);
    assert.equal((await sendRequests()).length, 1);
    const [copy] = (await windowOf(page)).filter((m) => m.content === "too quick");
    assert.deepEqual([copy.status, copy.type], ["failed", "slowmode_active"]);
  });
});

describe("uploads", () => {
  it("reports progress, then the URL of a file the platform serves with its type", async (t) => {
    const { page } = await signedIn(t);
    await control("/files/upload-mode", { mode: "slow", delayMs: 20 });
    // Larger than what the loopback socket buffers take at once, so some of it is sent while the platform reads.
    const size = 9.5 * 1024 * 1024;
    const out = await page.evaluate(([u, n]) => window.__corvelTest.send.upload(u, [{ name: "clip.png", size: n, type: "image/png" }]), [UPLOAD, size]);
    assert.equal(out.results[0].error, null);
    const progress = out.events.filter((e) => e[0] === "progress");
    assert.ok(progress.length >= 2, `progress events: ${progress.length}`);
    assert.ok(progress.every((e, i) => i === 0 || e[2] >= progress[i - 1][2]));
    assert.equal(progress.at(-1)[2], progress.at(-1)[3]);
    assert.deepEqual(out.events.filter((e) => e[0] !== "progress").map((e) => e.slice(0, 2)), [["processing", 0], ["settled", 0]]);
    const served = await fetch(out.results[0].url);
    assert.equal(served.headers.get("content-type"), "image/png");
    assert.equal(served.headers.get("x-content-type-options"), "nosniff");
    assert.equal((await served.arrayBuffer()).byteLength, size);
  });

  it("ends aborted uploads, before and during the upload, with neither URL nor error", async (t) => {
    const { page } = await signedIn(t);
    await control("/files/upload-mode", { mode: "slow", delayMs: 50 });
    const during = await page.evaluate((u) => window.__corvelTest.send.upload(u, [{ name: "big.zip", size: 4 * 1024 * 1024 }], { abortAfterBytes: 1 }), UPLOAD);
    const before = await page.evaluate((u) => window.__corvelTest.send.upload(u, [{ name: "a.txt", size: 10 }, { name: "b.txt", size: 10 }], { abortBefore: true }), UPLOAD);
    for (const out of [during, before]) {
      assert.ok(out.results.every((r) => r.url === null && r.error === null));
      assert.equal(out.events.filter((e) => e[0] === "settled").length, out.results.length);
    }
    assert.deepEqual(await control("/files/list"), []);
  });

  it("names the platform's refusal and an unreadable answer", async (t) => {
    const { page } = await signedIn(t);
    await control("/files/upload-mode", { mode: "fail", status: 507, message: "Disk full", times: 1 });
    const failed = await page.evaluate((u) => window.__corvelTest.send.upload(u, [{ name: "a.txt", size: 10 }]), UPLOAD);
    await control("/files/upload-mode", { mode: "garble", times: 1 });
    const garbled = await page.evaluate((u) => window.__corvelTest.send.upload(u, [{ name: "a.txt", size: 10 }]), UPLOAD);
    // JSON without a URL is no more usable than no JSON.
    await control("/scenario", { route: `/files/upload/channel/${SERVER}/${CHANNEL}`, status: 200, body: { ok: true }, times: 1 });
    const urlless = await page.evaluate((u) => window.__corvelTest.send.upload(u, [{ name: "a.txt", size: 10 }]), UPLOAD);
    assert.deepEqual(
      [failed, garbled, urlless].map((o) => [o.results[0].url, o.results[0].error]),
      [
        [null, "Disk full"],
        [null, "Upload succeeded but the response was unreadable"],
        [null, "Upload succeeded but the response was unreadable"],
      ],
    );
  });
});

describe("the chat overlay feed", () => {
  it("pushes nothing and marks nothing while hidden, and catches up when shown", async (t) => {
    const { page } = await signedIn(t, { clock: true });
    const bridge = bridgeOf(page);
    await until("the feed listening", async () => (await bridge.calls()).some((c) => c.command === "plugin:global-shortcut|register"));
    const target = { kind: "channel", serverId: SERVER, channelId: CHANNEL };
    await bridge.deliver("chatov://open", { target });
    await page.waitForFunction((k) => window.__corvelTest.messages.getBuffer(k)?.ready, CHANNEL);
    await bridge.clearCalls();
    const acksBefore = (await control("/requests?route=/api/unread/ack")).length;
    await control("/messages/post", { from: "u_alice", channelId: CHANNEL, content: "while you were away" });
    await until("the message in the buffer", async () => (await windowOf(page)).some((m) => m.content === "while you were away"));
    // Past the list push's pause and the read's delay.
    await page.clock.runFor(2500);
    assert.deepEqual(await page.evaluate(() => window.__corvelTest.messages.unread.pendingChannelAcks()), []);
    await nothingWithin(300);
    const emits = (await bridge.calls()).filter((c) => c.command === "plugin:event|emit").map((c) => c.args.event);
    assert.equal(emits.filter((e) => e === "chatov://list").length, 0);
    assert.equal((await control("/requests?route=/api/unread/ack")).length, acksBefore);

    await bridge.deliver("chatov://shown", null);
    await until("a list push", async () => (await bridge.calls()).some((c) => c.command === "plugin:event|emit" && c.args.event === "chatov://list"));
    await until("the channel acknowledged", async () => (await control("/requests?route=/api/unread/ack")).length > acksBefore, 8000);
  });
});
