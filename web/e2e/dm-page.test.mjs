// The direct-message page in Chromium against the test platform: the address, jumps, the
// notices that replace the composer, reporting, games and a conversation between two people.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { control, navigateInPage, setUpRig, signIn, toastShown, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });
const HANA = ["hana@corvel.test", "hana-plays-9", ""];
const BLOCKED_NOTICE = "You can't send messages to this user — they have blocked you.";

const box = (page) => page.locator(".chat-input textarea");
const peerOf = (page) => page.locator(".dm-page[data-peer-id]").getAttribute("data-peer-id");

/**
 * Signed in with `path` open; with `knowing` once the friend lists hold that username; with
 * `gameView` a stand-in for the game view that keeps the sessions it opens.
 */
async function openDm(t, path, { account, reset = true, knowing, gameView = false } = {}) {
  if (reset) await control("/reset", {});
  const opened = await rig.open(t);
  await opened.page.goto(rig.origin);
  await signIn(opened.page, account);
  if (gameView) await opened.page.evaluate(() => window.__corvelTest.gameView.standIn());
  if (knowing) {
    await opened.page.waitForFunction((name) => {
      const s = window.__corvelTest.friends.state();
      return [...s.conversations.map((c) => c.otherUser.username), ...s.friends.map((f) => f.details.username)].includes(name);
    }, knowing);
  }
  await navigateInPage(opened.page, path);
  await opened.page.waitForSelector(".dm-page[data-peer-id]");
  return opened;
}

async function sendText(page, text) {
  await box(page).click();
  await page.keyboard.type(text);
  await page.keyboard.press("Enter");
}

describe("direct-message page", () => {
  it("/dm/Alice and /dm/alice open the same conversation", async (t) => {
    // Opened before the lists have loaded, the page asks the server for any name.
    const { page } = await openDm(t, "/dm/Alice", { knowing: "alice" });
    assert.equal(await peerOf(page), "u_alice");
    await page.waitForSelector('.message-row[data-message-id="d_1"]');
    await until("the peer's name in the header", async () => (await page.locator(".dm-header-name").innerText()) === "Alice");
    await navigateInPage(page, "/dm/alice");
    await until("the same peer", async () => (await peerOf(page)) === "u_alice");
    await page.waitForSelector('.message-row[data-message-id="d_1"]');
    // A name none of the lists hold is asked of the server, case and all.
    await navigateInPage(page, "/dm/NEWCOMER");
    await until("the looked-up peer", async () => (await peerOf(page)) === "u_review");
    const asked = (await control("/requests?route=/get_profile")).filter((r) => r.query.username);
    assert.deepEqual(asked.map((r) => r.query.username), ["NEWCOMER"]);
  });

  it("an old ?msg= is loaded, centred, highlighted for 2 s and taken out of the address", async (t) => {
    const { page } = await openDm(t, "/dm/kai?msg=d_kai_5");
    const row = page.locator('.message-row[data-message-id="d_kai_5"]');
    await until("the linked message highlighted", async () => (await page.evaluate(() => document.querySelector(".message-list-scroller")?.dataset.highlightedId)) === "d_kai_5");
    const offCentre = () =>
      row.evaluate((el) => {
        const s = el.closest(".message-list-scroller").getBoundingClientRect();
        const r = el.getBoundingClientRect();
        return Math.abs(r.top + r.height / 2 - (s.top + s.height / 2));
      });
    // The list scrolls there smoothly.
    await until("the message centred", async () => (await offCentre()) < 60, 3000);
    await until("msg gone from the address", async () => !(await page.evaluate(() => location.search)).includes("msg="));
    assert.match(await page.evaluate(() => location.pathname), /^\/dm\/kai$/);
    await until("the highlight gone", async () => !(await page.evaluate(() => document.querySelector(".message-list-scroller").dataset.highlightedId)), 4000);
  });

  it("a search result far back in history is fetched, highlighted and scrolled to", async (t) => {
    const { page } = await openDm(t, "/dm/kai");
    await page.waitForSelector('.message-row[data-message-id="d_kai_400"]');
    await page.locator(".dm-header-search").click();
    await page.locator(".message-search-panel .search-input").fill("line 7");
    await page.locator(".message-search-panel button", { hasText: "Oldest" }).click();
    const first = page.locator(".search-result").first();
    await until("the oldest result", async () => (await first.getAttribute("data-message-id")) === "d_kai_7");
    assert.equal(await page.locator('.message-row[data-message-id="d_kai_7"]').count(), 0, "not loaded before the jump");
    await first.click();
    await until("the found message highlighted", async () => (await page.evaluate(() => document.querySelector(".message-list-scroller")?.dataset.highlightedId)) === "d_kai_7");
    await until("the found message in view", () => page.locator('.message-row[data-message-id="d_kai_7"]').isVisible());
  });

  it("a peer who blocked the user: the notice takes the composer's place", async (t) => {
    await control("/reset", {});
    await control("/social/block", { by: "u_lea", user: "u_demo" });
    const { page } = await openDm(t, "/dm/lea", { reset: false });
    await page.locator(".dm-notice", { hasText: BLOCKED_NOTICE }).waitFor();
    assert.equal(await box(page).count(), 0);
  });

  it("a peer banned from the platform: the notice takes the composer's place and the friend bar stays", async (t) => {
    await control("/reset", {});
    await control("/auth/config", { banned: ["u_hana"] });
    const { page } = await openDm(t, "/dm/hana", { reset: false });
    await page.locator(".dm-notice", { hasText: "This account was banned from Corvel. You can't send it messages." }).waitFor();
    await page.locator(".dm-friend-bar", { hasText: "Hana wants to be your friend." }).waitFor();
    assert.equal(await box(page).count(), 0);
  });

  it("a send refused with blocked_by_receiver shows the same notice", async (t) => {
    const { page } = await openDm(t, "/dm/max");
    await box(page).waitFor();
    await control("/scenario", { route: "/send_message", status: 403, body: { success: false, message: "This user has blocked you.", type: "blocked_by_receiver" }, times: 1 });
    await sendText(page, "are you there?");
    await page.locator(".dm-notice", { hasText: BLOCKED_NOTICE }).waitFor();
    assert.equal(await box(page).count(), 0);
  });

  it("a send the peer's privacy settings refuse shows the server's reason and keeps the composer", async (t) => {
    await control("/reset", {});
    await control("/social/dm-privacy", { userId: "u_max", friendsOnly: true });
    const { page } = await openDm(t, "/dm/max", { reset: false });
    await box(page).waitFor();
    await sendText(page, "hello stranger");
    await toastShown(page, "This user only accepts direct messages from friends.");
    assert.equal(await page.locator(".dm-notice").count(), 0);
    assert.equal(await box(page).count(), 1);
  });

  it("reporting: disabled until a reason, at most 500 characters, then submitted", async (t) => {
    const { page } = await openDm(t, "/dm/alice");
    await page.locator(".dm-profile .dm-button", { hasText: "Report" }).click();
    const dialog = page.locator(".report-user-dialog");
    await dialog.waitFor();
    const submit = dialog.locator("button", { hasText: "Submit report" });
    assert.equal(await submit.isDisabled(), true);
    await dialog.locator("textarea").fill("x".repeat(600));
    assert.equal((await dialog.locator("textarea").inputValue()).length, 500);
    assert.match(await dialog.innerText(), /500\/500/);
    await dialog.locator("label", { hasText: "Spam" }).click();
    assert.equal(await submit.isDisabled(), false);
    await submit.click();
    await toastShown(page, "Report submitted. Our team will take a look.");
    await until("the dialog closed", async () => (await dialog.count()) === 0);
    const reports = await control("/social/reports");
    assert.deepEqual(reports.map(({ by, targetUserId, category, description }) => [by, targetUserId, category, description.length]), [["u_demo", "u_alice", "spam", 500]]);
  });

  it("Play a game: a one-player game offers only solo, a 1–4 game both; a session starts with the peer and opens", async (t) => {
    const { page } = await openDm(t, "/dm/alice", { gameView: true });
    await page.locator(".dm-header-games").click();
    const dialog = page.locator(".play-game-dialog");
    const entries = (id) => dialog.locator(`[data-game-id="${id}"] button`).allInnerTexts();
    await dialog.locator("[data-game-id]").first().waitFor();
    assert.deepEqual(await entries("g_sudoku"), ["SOLO"]);
    assert.deepEqual(await entries("g_quads"), ["1–4 players", "SOLO"]);
    await dialog.locator("input").fill("four corners");
    assert.equal(await dialog.locator("[data-game-id]").count(), 1);
    await dialog.locator('[data-game-id="g_quads"] [data-entry="together"]').click();
    await until("the dialog closed", async () => (await dialog.count()) === 0);
    const sessions = await control("/games/sessions");
    assert.deepEqual(sessions.map((s) => [s.by, s.gameId, s.dmChannelId, s.solo]), [["u_demo", "g_quads", "u_alice", false]]);
    const opened = await page.evaluate(() => window.__corvelTest.gameView.opened());
    assert.deepEqual(opened.map((s) => s.id), [sessions[0].id]);
  });

  it("without a catalogue there is no game button", async (t) => {
    await control("/reset", {});
    await control("/games/catalog", { down: true });
    const { page } = await openDm(t, "/dm/alice", { reset: false, gameView: true });
    await page.waitForSelector('.message-row[data-message-id="d_1"]');
    await until("the catalogue asked for", async () => (await control("/requests?route=/games/catalog")).length > 0);
    assert.equal(await page.locator(".dm-header-games").count(), 0);
  });

  it("without a game view to open a session in, no game is offered and the catalogue is not asked for", async (t) => {
    const { page } = await openDm(t, "/dm/alice");
    await page.waitForSelector('.message-row[data-message-id="d_1"]');
    assert.equal(await page.locator(".dm-header-games").count(), 0);
    assert.deepEqual(await control("/requests?route=/games/catalog"), []);
  });

  it("two people answer each other; the one who is not a friend yet sees the request bar", async (t) => {
    const demo = await openDm(t, "/dm/hana");
    const hana = await openDm(t, "/dm/demo", { account: HANA, reset: false });
    await demo.page.locator(".dm-friend-bar", { hasText: "Hana wants to be your friend." }).waitFor();
    await hana.page.locator(".dm-friend-bar", { hasText: "Friend request sent to Demo Player." }).waitFor();
    await sendText(demo.page, "hello from demo");
    await hana.page.locator(".message-row", { hasText: "hello from demo" }).waitFor();
    await sendText(hana.page, "hi back from hana");
    await demo.page.locator(".message-row", { hasText: "hi back from hana" }).waitFor();
    const sent = (await control("/requests?route=/send_message")).filter((r) => r.method === "POST").map((r) => r.body);
    assert.deepEqual(
      sent.map((b) => [b.senderId, b.receiverId, b.isDirect, b.content, b.replyToId, b.attachmentIds.length, typeof b.timestamp, b.suppressNotifications]),
      [
        ["u_demo", "u_hana", true, "hello from demo", null, 0, "string", false],
        ["u_hana", "u_demo", true, "hi back from hana", null, 0, "string", false],
      ],
    );
  });
});
