// The inbox page, its count in the sidebar, channel mutes and the Notifications settings tab,
// in Chromium (website mode) against the test platform.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { control, frames, navigateInPage, pauseClock, pushedAddresses, recordPushes, setUpRig, signIn, signInOnWebsite, toastShown, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });
const ALICE = ["alice@example.com", "correct-horse-9", ""];
const COUNT = "/api/notifications/unread-count";
const PREFS = "/api/notifications/preferences";

/**
 * Signed in with `path` open. The website signs in on its own sign-in page, which hands over
 * to the main page; `desktop` runs with the bridge stub, where a sign-out keeps the page.
 * With `paused` the page's clock stops once signed in, so its timers run only as the test
 * runs the clock.
 */
async function openAt(t, path, { desktop = false, paused = false } = {}) {
  await control("/reset", {});
  const opened = await rig.open(t, { desktop });
  const { page } = opened;
  if (paused) await page.clock.install();
  if (desktop) {
    await page.goto(rig.origin);
    await signIn(page);
  } else {
    await page.goto(`${rig.origin}/auth.html?__p=${encodeURIComponent("/login")}`);
    await signInOnWebsite(page);
  }
  if (paused) await pauseClock(page);
  await navigateInPage(page, path);
  return opened;
}

const requestsTo = async (route, method = "GET", since = 0) =>
  (await control(`/requests?route=${encodeURIComponent(route)}`)).filter((r) => r.method === method && r.at >= since);
const stored = (userId = "u_demo") => control("/notifications/state", { userId });
const sidebarBadge = (page) => page.locator(".dm-entry", { hasText: "Notifications" }).locator(".count-badge");
const entry = (page, id) => page.locator(`.inbox-entry[data-inbox-id="${id}"]`);
const levels = (page) => page.evaluate(() => window.__corvelTest.notifications.levels());

describe("inbox", () => {
  it("a failed first page says so and loads on Try again", async (t) => {
    const { page } = await openAt(t, "/dashboard");
    await control("/notifications/fail", { route: "/api/notifications", method: "GET" });
    await page.locator(".dm-entry", { hasText: "Notifications" }).click();
    await page.getByRole("alert").filter({ hasText: "Couldn't load your notifications." }).waitFor();
    await page.getByRole("button", { name: "Try again" }).click();
    await entry(page, "n_today_mention").waitFor();
    assert.equal(await page.getByRole("alert").filter({ hasText: "Couldn't load" }).count(), 0);
  });

  it("opening the page zeroes the badge at once; runs, texts, paging to the end and click routing", async (t) => {
    const { page } = await openAt(t, "/dashboard");
    await until("the unread count in the sidebar", async () => (await sidebarBadge(page).count()) === 1 && (await sidebarBadge(page).innerText()) === "3");
    // The first page is held back: the badge must already read nothing while it loads.
    await control("/scenario", { route: "/api/notifications", method: "GET", delayMs: 1500, times: 1 });
    await page.locator(".dm-entry", { hasText: "Notifications" }).click();
    await page.locator(".inbox-loading", { hasText: "Loading" }).waitFor();
    assert.equal(await sidebarBadge(page).count(), 0);
    await until("the seen mark", async () => (await stored()).seenAt !== null);

    await entry(page, "n_today_mention").waitFor();
    assert.deepEqual(await page.locator(".inbox-run-title").allInnerTexts(), ["TODAY", "YESTERDAY", "THIS WEEK"]);
    assert.equal(await entry(page, "n_today_mention").locator(".inbox-entry-text").innerText(), "Mentioned you in #general · Demo HQ");
    assert.equal(await entry(page, "n_yesterday_request").locator(".inbox-entry-text").innerText(), "Sent you a friend request");
    assert.equal(await entry(page, "n_yesterday_everyone").locator(".inbox-entry-text").innerText(), "Mentioned @everyone in #general · Demo HQ");
    assert.deepEqual(
      await Promise.all(["n_today_mention", "n_yesterday_request"].map((id) => entry(page, id).evaluate((el) => el.classList.contains("inbox-entry-unread")))),
      [true, false],
    );
    assert.ok(await page.getByRole("button", { name: "Mark all as read" }).isVisible());

    // Scrolled down, the older pages load until the end note; nothing older than 7 days.
    for (let i = 0; i < 4; i++) await page.locator(".inbox-scroll").evaluate((el) => el.scrollTo(0, el.scrollHeight));
    await page.locator(".inbox-end", { hasText: "That's everything from the last 7 days." }).waitFor();
    const ids = await page.locator(".inbox-entry").evaluateAll((els) => els.map((el) => el.dataset.inboxId));
    assert.equal(new Set(ids).size, ids.length, "each entry once");
    assert.equal(ids.length, 28);
    assert.ok(!ids.includes("n_expired"));
    assert.equal((await requestsTo("/api/notifications")).filter((r) => r.query.before).length, 1);

    // Where the click leads; the screen there may go on to an address of its own.
    await recordPushes(page);
    await entry(page, "n_thread_reply").click();
    await until("the thread", async () => (await pushedAddresses(page))[0]);
    assert.equal((await pushedAddresses(page))[0], "/servers/s_hq/channels/c_hq_forum/threads/tp_ideas?msg=tr_1");
    await until("the entry read", async () => (await stored()).inbox.find((e) => e.id === "n_thread_reply").isRead);
  });

  it("two arrivals within 800 ms make one count request", async (t) => {
    // The clock stands still from the route change on, and the test runs it 1.5 s in all: the
    // root's refresh 2.5 s after the change never comes between.
    const { page } = await openAt(t, "/dashboard", { paused: true });
    await until("the first count", async () => (await sidebarBadge(page).count()) === 1);
    const since = Date.now();
    for (const n of [1, 2]) {
      const { entry: e } = await control("/notifications/create", { to: "u_demo", type: "message_mention", from: "u_alice", channelId: "c_hq_general", body: `ping ${n}` });
      await page.evaluate((x) => window.__corvelTest.notifications.entryArrived(x), e);
      await page.clock.runFor(300);
    }
    await page.clock.runFor(900);
    await until("the new count", async () => (await sidebarBadge(page).innerText().catch(() => "")) === "5");
    assert.equal((await requestsTo(COUNT, "GET", since)).length, 1);
  });

  it("a refused removal disappears at once and comes back", async (t) => {
    const { page } = await openAt(t, "/notifications");
    await entry(page, "n_today_mention").waitFor();
    await control("/scenario", { route: "/api/notifications/n_today_mention", method: "DELETE", status: 403, body: { success: false, message: "Forbidden" }, delayMs: 2000, times: 1 });
    await entry(page, "n_today_mention").hover();
    await entry(page, "n_today_mention").getByRole("button", { name: "Remove" }).click();
    assert.equal(await entry(page, "n_today_mention").count(), 0);
    await entry(page, "n_today_mention").waitFor();
    assert.ok((await stored()).inbox.some((e) => e.id === "n_today_mention"));

    await entry(page, "n_today_reply").hover();
    await entry(page, "n_today_reply").getByRole("button", { name: "Remove" }).click();
    await until("the removal stored", async () => !(await stored()).inbox.some((e) => e.id === "n_today_reply"));
    assert.equal(await entry(page, "n_today_reply").count(), 0);
  });

  // With the bridge stub: there a sign-out keeps the page and its stores, as in the shell.
  it("after sign-out the next account sees none of the first one's entries or mutes, nor a late page", async (t) => {
    const { page } = await openAt(t, "/notifications", { desktop: true });
    await entry(page, "n_today_mention").waitFor();
    const answered = [];
    page.on("requestfinished", (r) => new URL(r.url()).pathname === "/api/notifications" && answered.push(r));
    assert.ok((await levels(page)).channelMuteExpiry.c_den_news);
    // The first account's page is asked again and answers only after the next one signed in.
    await control("/scenario", { route: "/api/notifications", method: "GET", delayMs: 2500, times: 1 });
    await navigateInPage(page, "/dashboard");
    await navigateInPage(page, "/notifications");
    await until("the held page request", async () => (await requestsTo("/api/notifications")).length === 2);
    await navigateInPage(page, "/dashboard");
    await page.evaluate(() => window.__corvelTest.session.logout());
    await signIn(page, ALICE);
    assert.deepEqual((await page.evaluate(() => window.__corvelTest.notifications.inbox())).entries, []);
    await navigateInPage(page, "/servers/s_den/channels/c_den_news");
    await page.locator('.channel-row[data-channel-id="c_den_news"]').waitFor();
    assert.equal(await page.locator('.channel-row[data-channel-id="c_den_news"] .channel-row-muted').count(), 0);
    assert.deepEqual((await levels(page)).channelMuteExpiry, {});
    await until("the held page's late answer", () => answered.length === 1);
    await frames(page);
    assert.deepEqual(await page.evaluate(() => window.__corvelTest.notifications.inbox()), { entries: [], loading: false, hasMore: true, cursor: "", unreadCount: 1, loaded: false });
    await navigateInPage(page, "/notifications");
    await entry(page, "n_alice_reply").waitFor();
    assert.deepEqual(await page.locator(".inbox-entry").evaluateAll((els) => els.map((el) => el.dataset.inboxId)), ["n_alice_reply"]);
  });
});

describe("channel mutes", () => {
  it("15 minutes shows muted at once and then takes the platform's end; a failed change restores", async (t) => {
    const { page } = await openAt(t, "/servers/s_hq/channels/c_hq_general");
    const button = page.locator(".channel-header button[aria-label='Mute Channel'], .channel-header button[aria-label='Unmute Channel']");
    await button.waitFor();
    // Toasts sit over the header's right end: clicks pass through them.
    await page.addStyleTag({ content: "[data-sonner-toast] { pointer-events: none !important; }" });
    const press = (locator) => locator.click();
    assert.equal(await button.getAttribute("aria-pressed"), "false");
    await control("/scenario", { route: "/api/notifications/channel/c_hq_general/mute", method: "PUT", delayMs: 1000, times: 1 });
    await press(button);
    await press(page.getByRole("menuitem", { name: "15 minutes" }));
    assert.equal(await button.getAttribute("aria-pressed"), "true");
    await page.locator('.channel-row[data-channel-id="c_hq_general"] .channel-row-muted').waitFor();
    const shown = Date.parse((await levels(page)).channelMuteExpiry.c_hq_general);
    assert.ok(shown - Date.now() > 23 * 3_600_000, "a day at first");
    await toastShown(page, "Channel muted");
    const until15 = (await stored()).levels.channelMutes.c_hq_general;
    assert.equal((await levels(page)).channelMuteExpiry.c_hq_general, until15);
    assert.ok(Date.parse(until15) - Date.now() < 16 * 60_000);

    // A failed unmute keeps it muted with the same end.
    await control("/notifications/fail", { route: "/api/notifications/channel/c_hq_general/mute", method: "PUT" });
    await press(button);
    await toastShown(page, "Server error");
    assert.equal(await button.getAttribute("aria-pressed"), "true");
    assert.equal((await levels(page)).channelMuteExpiry.c_hq_general, until15);

    // A failed mute of an unmuted channel leaves it unmuted.
    await navigateInPage(page, "/servers/s_hq/channels/c_hq_games");
    await until("the other channel", async () => (await page.locator(".channel-header").getAttribute("data-channel-id")) === "c_hq_games");
    await control("/notifications/fail", { route: "/api/notifications/channel/c_hq_games/mute", method: "PUT" });
    await press(button);
    await press(page.getByRole("menuitem", { name: "1 hour" }));
    await until("the failure", async () => (await levels(page)).channelMuteExpiry.c_hq_games === null);
    assert.equal(await button.getAttribute("aria-pressed"), "false");
    assert.equal((await stored()).levels.channelMutes.c_hq_games, undefined);
  });
});

describe("Notifications settings", () => {
  it("switches save one key, are held while saving and while muted, and a refused change goes back", async (t) => {
    const { page } = await openAt(t, "/settings?tab=notifications");
    await page.waitForSelector("[data-settings-tab=notifications]");
    const sw = (name) => page.getByRole("switch", { name });
    await until("the loaded values", async () => (await sw("Push Notifications").getAttribute("aria-checked")) === "true");
    const hint = await page.locator("[data-row=system-notifications] .settings-row-hint").innerText();
    assert.ok(["Notifications are enabled on this device.", "Notifications are blocked on this device.", "Notifications have not been enabled yet."].includes(hint), hint);

    await control("/scenario", { route: PREFS, method: "PUT", delayMs: 800, times: 1 });
    await sw("Suppress @everyone and @here").click();
    assert.equal(await sw("Suppress @everyone and @here").getAttribute("aria-checked"), "true");
    assert.ok(await sw("Mute All Notifications").isDisabled(), "held while saving");
    await until("the save", async () => !(await sw("Mute All Notifications").isDisabled()));

    await sw("Mute All Notifications").click();
    await until("muted everywhere", async () => (await control("/notifications/preferences", { userId: "u_demo" })).globalMuted === true);
    for (const name of ["Push Notifications", "Suppress @everyone and @here", "Suppress Role Mentions"]) assert.ok(await sw(name).isDisabled(), `${name} held while muted`);
    assert.ok(!(await sw("Mute All Notifications").isDisabled()));

    await control("/scenario", { route: PREFS, method: "PUT", status: 400, body: { success: false, message: "no" }, times: 1 });
    await sw("Mute All Notifications").click();
    await toastShown(page, "Failed to update preference");
    await until("the value back", async () => (await sw("Mute All Notifications").getAttribute("aria-checked")) === "true");
    const puts = (await requestsTo(PREFS, "PUT")).map((r) => r.body);
    assert.deepEqual(puts, [{ suppressEveryone: true }, { globalMuted: true }, { globalMuted: false }]);
    assert.equal((await control("/notifications/preferences", { userId: "u_demo" })).globalMuted, true);
  });
});
