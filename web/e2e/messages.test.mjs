// The message store and read state in Chromium against the test platform, through the test
// hook: paging a 10,000-message channel, live messages away from the newest end, the gap
// after a dropped socket, acknowledgements (timed, on unload) and a mark-unread from a
// second page of the same account.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { URLS, control, nothingWithin, setUpRig, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });

const DEMO = ["demo@corvel.test", "corvel-demo-2026", ""];

/** Calls a facade operation in the page: `M(page, "fetchOlderMessages", key)`. */
const M = (page, op, ...args) => page.evaluate(([o, a]) => window.__corvelTest.messages[o](...a), [op, args]);
const buffer = (page, key) => page.evaluate((k) => window.__corvelTest.messages.buffer(k), key);
const counts = (page) => page.evaluate(() => window.__corvelTest.servers.state());
const post = (from, where, content) => control("/messages/post", { from, content, ...where });
const acks = async () => (await fetch(`${URLS.control}/requests?route=/api/unread/ack`).then((r) => r.json())).filter((r) => r.method === "POST");

async function signIn(page) {
  await page.goto(rig.origin);
  await page.waitForFunction(() => window.__corvelTest?.session && !window.__corvelTest.session.state().isLoading);
  assert.equal(await page.evaluate((a) => window.__corvelTest.session.login(...a), DEMO), true);
  // As the harness's sign-in: a loaded machine may take longer than a short condition's wait.
  await page.waitForFunction(() => window.__corvelTest.servers.state().readStatesHydrated);
  await page.waitForFunction(() => window.__corvelTest.gateway.state().connected);
}

/** Signed in after a reset; with `clock` the page's timers run on Playwright's clock. */
async function signedIn(t, { clock = false } = {}) {
  await control("/reset", {});
  const opened = await rig.open(t);
  if (clock) await opened.page.clock.install();
  await signIn(opened.page);
  return opened;
}

/** Opens a conversation as the main pane does: active and on screen. */
async function open(page, key, isDM = false) {
  await page.evaluate(([k, d]) => {
    const m = window.__corvelTest.messages;
    m.markViewing(k, d);
    m.setActiveChannel(k, d);
  }, [key, isDM]);
  await until(`${key} ready`, async () => (await buffer(page, key))?.ready);
}

describe("message store", () => {
  it("pages the 10,000-message channel to its oldest message and back to the newest", async (t) => {
    const { page, errors } = await signedIn(t);
    await open(page, "c_hq_archive");
    const first = await buffer(page, "c_hq_archive");
    assert.deepEqual([first.messages.length, first.ids.at(-1), first.hasMoreBefore, first.hasMoreAfter], [50, "a_09999", true, false]);
    let steps = 0;
    for (let b = first; b.hasMoreBefore; b = await buffer(page, "c_hq_archive")) {
      const r = await M(page, "fetchOlderMessages", "c_hq_archive");
      assert.equal(r.success, true, JSON.stringify(r));
      steps += 1;
      assert.ok(steps < 400, "older paging ends");
    }
    const oldest = await buffer(page, "c_hq_archive");
    assert.deepEqual([oldest.ids[0], oldest.messages.length, oldest.newerBuffer.messages.length, oldest.hasMoreAfter], ["a_00000", 200, 150, true]);
    assert.equal(new Set(oldest.ids).size, oldest.ids.length);
    // Sorted by time with no holes: consecutive archive numbers.
    assert.ok(oldest.ids.every((id, i) => Number(id.slice(2)) === i));
    // A jump to the middle, then newer paging to the end.
    const jump = await M(page, "jumpToMessageFetch", "c_hq_archive", "a_05000", false);
    assert.equal(jump.found, true);
    for (let b = await buffer(page, "c_hq_archive"); b.hasMoreAfter; b = await buffer(page, "c_hq_archive")) {
      assert.equal((await M(page, "fetchNewerMessages", "c_hq_archive")).success, true);
    }
    const newest = await buffer(page, "c_hq_archive");
    assert.deepEqual([newest.ids.at(-1), newest.messages.length, newest.gapCount], ["a_09999", 200, 0]);
    const ids = newest.ids.map((id) => Number(id.slice(2)));
    assert.ok(ids.every((n, i) => i === 0 || n === ids[i - 1] + 1));
    assert.deepEqual(errors, []);
  });

  it("someone else's message while away from the newest end raises gapCount, and a list showing old history keeps its rows", async (t) => {
    const { page } = await signedIn(t);
    await open(page, "c_hq_general");
    assert.equal((await M(page, "jumpToMessageFetch", "c_hq_general", "g_0010", false)).found, true);
    await M(page, "reportListPosition", "c_hq_general", false);
    const before = await buffer(page, "c_hq_general");
    const made = await post("u_alice", { channelId: "c_hq_general" }, "While you were reading");
    const id = made.messages[0].id;
    await until("the gap count", async () => (await buffer(page, "c_hq_general")).gapCount === 1);
    // Room for a fetch the message might set off, which must not touch the rows.
    await nothingWithin(300);
    const during = await buffer(page, "c_hq_general");
    assert.deepEqual([during.ids, during.gapCount], [before.ids, 1]);
    // Back at the bottom, paging newer brings the message and clears the count.
    await M(page, "reportListPosition", "c_hq_general", true);
    for (let b = during; b.hasMoreAfter; b = await buffer(page, "c_hq_general")) await M(page, "fetchNewerMessages", "c_hq_general");
    const after = await buffer(page, "c_hq_general");
    assert.deepEqual([after.ids.at(-1), after.gapCount, after.ids.filter((x) => x === id).length], [id, 0, 1]);
  });

  for (const [mode, how] of [
    ["expired", "the resume is answered with a full sync"],
    ["silent", "the resume is answered without a replay: only the gap fill brings them"],
  ]) {
    it(`messages posted while the socket was down arrive after the reconnect: ${how}`, async (t) => {
      const { page } = await signedIn(t);
      await control("/gateway/mode", { resume: mode });
      await page.evaluate(() => window.__corvelTest.gateway.watch("MESSAGE_CREATE", "SESSION_FULL_SYNC", "SOCKET_RECONNECTED"));
      await open(page, "c_hq_general");
      await control("/gateway/drop", {});
      const made = await post("u_cara", { channelId: "c_hq_general", count: 3 }, "Missed");
      const ids = made.messages.map((m) => m.id);
      await until("the reconnect", () => page.evaluate(() => window.__corvelTest.gateway.seen().some((s) => s.event === "SOCKET_RECONNECTED")), 10_000);
      await until("the missed messages", async () => {
        const b = await buffer(page, "c_hq_general");
        return ids.every((id) => b.ids.includes(id));
      }, 10_000);
      const b = await buffer(page, "c_hq_general");
      assert.equal(new Set(b.ids).size, b.ids.length);
      const seen = await page.evaluate(() => window.__corvelTest.gateway.seen());
      // None of them came as a live event.
      assert.equal(seen.filter((s) => s.event === "MESSAGE_CREATE" && ids.includes(s.payload.id)).length, 0);
      assert.equal(seen.some((s) => s.event === "SESSION_FULL_SYNC"), mode === "expired");
    });
  }

  it("acknowledges a viewed channel 1.5 s and a viewed direct conversation 3 s after a message, with the newest real id", async (t) => {
    const { page } = await signedIn(t);
    await open(page, "c_hq_general");
    const sent = Date.now();
    const made = await post("u_alice", { channelId: "c_hq_general" }, "Read me");
    // An optimistic copy after it does not move the pointer.
    await page.evaluate(() => {
      const m = window.__corvelTest.messages;
      const id = m.generateTempId();
      m.addOptimisticMessage("c_hq_general", { id, _tempId: id, _nonce: id, _optimistic: true, _status: "sending", senderId: "u_demo", content: "draft", createdAt: new Date(Date.now() + 60_000).toISOString() });
    });
    const channelAck = await until("the channel ack", async () => (await acks()).find((r) => r.body.channelId === "c_hq_general"), 6000);
    assert.deepEqual(channelAck.body, { channelId: "c_hq_general", messageId: made.messages[0].id, isDm: false, serverId: "s_hq" });
    assert.ok(channelAck.at - sent >= 1400, `channel ack after ${channelAck.at - sent} ms`);

    // The direct conversation with unread messages is read on opening; a new message then
    // restarts the 3 s wait.
    await open(page, "u_cara", true);
    await until("the opening ack", async () => (await acks()).some((r) => r.body.channelId === "u_cara"), 6000);
    assert.equal((await counts(page)).dmUnreadCounts.u_cara, 0);
    const dmSent = Date.now();
    const dm = await post("u_cara", { to: "u_demo" }, "Still there?");
    const dmAck = await until("the direct ack", async () => (await acks()).find((r) => r.body.channelId === "u_cara" && r.body.messageId === dm.messages[0].id), 8000);
    assert.deepEqual(dmAck.body, { channelId: "u_cara", messageId: dm.messages[0].id, isDm: true });
    assert.ok(dmAck.at - dmSent >= 2900, `direct ack after ${dmAck.at - dmSent} ms`);
  });

  it("closing the page with a pending ack still delivers it, with the token in the Authorization header", async (t) => {
    const { page } = await signedIn(t);
    await open(page, "c_hq_general");
    const made = await post("u_alice", { channelId: "c_hq_general" }, "Last words");
    await until("the message", async () => (await buffer(page, "c_hq_general")).ids.includes(made.messages[0].id));
    await until("a pending ack", () => page.evaluate(() => window.__corvelTest.messages.unread.pendingChannelAcks().length === 1));
    await page.close({ runBeforeUnload: true });
    const ack = await until("the unload ack", async () => (await acks()).find((r) => r.body.channelId === "c_hq_general"), 5000);
    assert.equal(ack.body.messageId, made.messages[0].id);
    assert.match(ack.headers.authorization, /^Bearer \S+$/);
    assert.doesNotMatch(ack.route + JSON.stringify(ack.query), /jwt|token|Bearer/i);
  });

  it("a mark-unread from a second page of the account suspends reading on the first", async (t) => {
    const { page } = await signedIn(t, { clock: true });
    const second = await rig.open(t);
    await signIn(second.page);
    await open(page, "c_hq_general");
    await open(second.page, "c_hq_general");
    const b = await buffer(second.page, "c_hq_general");
    const chosen = b.ids.at(-3);
    assert.equal((await second.page.evaluate((id) => window.__corvelTest.messages.unread.markUnread("c_hq_general", id, { isDm: false }), chosen)).success, true);
    // The chosen message and the two after it.
    await until("the echo's count", async () => (await counts(page)).unreadCounts.c_hq_general === 3);
    assert.equal(await page.evaluate(() => window.__corvelTest.messages.unread.isSuspended("c_hq_general")), true);
    // A new message in the viewed channel is not read automatically now.
    const before = (await acks()).length;
    const made = await post("u_alice", { channelId: "c_hq_general" }, "Unread on purpose");
    await until("the message", async () => (await buffer(page, "c_hq_general")).ids.includes(made.messages[0].id));
    // Past the read's delay; an ack it let out would reach the platform within the real wait.
    await page.clock.runFor(2500);
    await nothingWithin(300);
    assert.equal((await acks()).length, before);
    assert.ok((await counts(page)).unreadCounts.c_hq_general >= 3);
  });
});
