// The channel view in Chromium against the test platform: the age and terms gate, slow mode
// as the platform enforces it, the notices of refused sends, the preview banners, and the
// report and forward dialogs with the routes behind them.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { URLS, control, navigateInPage, nothingWithin, setUpRig, signIn, until } from "./harness.mjs";
import { chooseInMenu as choose, openConversationAs, messageRow as row, openMessageMenu as menuOf, toastShown as toast } from "./harness.mjs";

const rig = setUpRig({ platform: true });
const DEMO = { email: "demo@corvel.test", password: "corvel-demo-2026" };
const CARA = { email: "cara@corvel.test", password: "cara-plays-4" };
const LOBBY = "/servers/s_lane/channels/c_lane_lobby";
const SLOW = "/servers/s_lane/channels/c_lane_slow";
const AFTER_DARK = "/servers/s_lane/channels/c_lane_after";
const TERMS = "Be kind. Mark spoilers. Nothing illegal.";

/** REST calls as an account signed in elsewhere; answers {status, body}. */
async function as(account) {
  const r = await fetch(`${URLS.rest}/api/auth/login`, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(account) });
  const { accessToken } = await r.json();
  return async (path, body, method = "POST") => {
    const res = await fetch(`${URLS.rest}${path}`, { method, headers: { "Content-Type": "application/json", Authorization: `Bearer ${accessToken}` }, body: body === undefined ? undefined : JSON.stringify(body) });
    return { status: res.status, body: await res.json().catch(() => null) };
  };
}

async function openFresh(t, path) {
  await control("/reset", {});
  return openConversationAs(rig, t, undefined, path);
}

const box = (page) => page.locator(".chat-input textarea");
async function type(page, text) {
  await box(page).fill(text);
  await box(page).press("Enter");
}
const status = (page) => page.evaluate(() => document.querySelector(".chat-input__status")?.textContent ?? "");
const sends = async () => (await control("/requests?route=/send_message")).length;
const address = (page) => page.evaluate(() => location.pathname + location.search);

describe("the age and terms gate", () => {
  it("shows the NSFW sentence and the terms, and one I Agree opens the channel for good on this device", async (t) => {
    await control("/reset", {});
    const { page } = await rig.open(t);
    await page.goto(rig.origin);
    await signIn(page);
    await navigateInPage(page, AFTER_DARK);
    const gate = page.locator(".channel-gate");
    await gate.waitFor();
    const text = await gate.textContent();
    for (const part of ["#after-dark", "This channel is marked as age-restricted (NSFW)", "Channel Terms", TERMS, "You must agree to continue viewing this channel."]) assert.ok(text.includes(part), `the gate says ${part}`);
    assert.equal(await page.locator(".message-list").count(), 0);
    // Nothing is asked of the platform: the agreement is this device's.
    assert.equal((await control("/requests?route=/api/messages/c_lane_after")).length, 0);

    await gate.getByRole("button", { name: "I Agree" }).click();
    await row(page, "ln_4").waitFor();
    assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem("tessmar:accepted_channels"))), { c_lane_after: true });
    await page.reload();
    await row(page, "ln_4").waitFor();
    assert.equal(await gate.count(), 0);
  });
});

describe("slow mode", () => {
  it("a refusal without a wait counts 5 s, the platform's refusal counts its wait, the composer holds, and the count outlives a reload", async (t) => {
    const { page } = await openFresh(t, SLOW);
    await control("/scenario", { route: "/send_message", method: "POST", status: 429, body: { success: false, type: "slowmode_active", message: "Slow mode is active. Please wait." }, times: 1 });
    await type(page, "too quick");
    await until("the 5 s countdown", async () => /^Slowmode — [45]s$/.test(await status(page)));
    // No notice: the countdown says it.
    assert.equal(await page.locator("[data-sonner-toast]", { hasText: "Message not sent" }).count(), 0);
    await until("the countdown over", async () => !(await status(page)), 7000);

    // Sent from another device: the platform now refuses this one for the rest of the 30 s.
    const demo = await as(DEMO);
    assert.equal((await demo("/send_message", { content: "from my phone", channelId: "c_lane_slow", serverId: "s_lane" })).status, 200);
    await type(page, "and from the desk");
    await until("the platform's countdown", async () => /^Slowmode — (2\d|30)s$/.test(await status(page)));
    const before = await sends();
    await type(page, "again");
    // A send let through would reach the platform within this.
    await nothingWithin(300);
    assert.equal(await sends(), before, "the composer held the send");
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("slowmode-storage")));
    assert.equal(stored.version, 0);
    assert.ok(stored.state.lastSendTimestamps.c_lane_slow > 0);

    await page.reload();
    await page.locator(".chat-input textarea").waitFor();
    await until("the countdown after the reload", async () => /^Slowmode — (1\d|2\d)s$/.test(await status(page)));
  });

  it("a member whose role bypasses slow mode sends twice in a row with no countdown", async (t) => {
    const { page } = await openFresh(t, SLOW);
    const cara = await as(CARA);
    assert.equal((await cara("/servers/s_lane/members/u_demo/roles", { roles: ["r_lane_steady"] }, "PUT")).status, 200);
    await until("the bypass right", () => page.evaluate(() => window.__corvelTest.permissions.checkPermission("s_lane", "BYPASS_SLOWMODE", "c_lane_slow")));
    const demo = await as(DEMO);
    assert.equal((await demo("/send_message", { content: "first", channelId: "c_lane_slow", serverId: "s_lane" })).status, 200);
    await type(page, "second, right away");
    await page.locator(".message-row", { hasText: "second, right away" }).waitFor();
    await until("the copy delivered", async () => (await page.locator(".message-row", { hasText: "second, right away" }).getAttribute("data-message-id"))?.startsWith("temp_") === false);
    assert.equal(await status(page), "");
    await type(page, "third");
    await page.locator(".message-row", { hasText: "third" }).waitFor();
    assert.equal(await status(page), "");
  });
});

describe("refused sends", () => {
  it("each refusal type has its notice", async (t) => {
    const { page } = await openFresh(t, LOBBY);
    const cases = [
      [{ type: "automod_blocked" }, "Message blocked — Your message was blocked by AutoMod."],
      [{ type: "automod_blocked", message: "That word is not allowed here." }, "Message blocked — That word is not allowed here."],
      [{ type: "verification_required", reason: "member_too_new", message: "ignored" }, "Can't send yet — You must be a member of this server for at least 10 minutes to send messages."],
      [{ type: "verification_required" }, "Can't send yet — You don't meet the verification requirements for this server."],
      [{ type: "content_filtered" }, "Content not allowed — Media attachments aren't allowed in this channel."],
      [{ type: "dm_privacy_blocked", message: "Bob only takes messages from friends." }, "Can't message this user — Bob only takes messages from friends."],
      [{ type: "user_forbidden_no_send_permission", message: "You don't have permission to send messages here." }, "Message not sent — You don't have permission to send messages here."],
    ];
    for (const [i, [body, notice]] of cases.entries()) {
      await control("/scenario", { route: "/send_message", method: "POST", status: 403, body: { success: false, ...body }, times: 1 });
      await type(page, `attempt ${i}`);
      await toast(page, notice);
    }
    assert.equal(await status(page), "", "no refusal but slow mode starts a countdown");
  });
});

describe("preview", () => {
  it("a member's preview shows its banner, and Switch to full chat removes only ispreview", async (t) => {
    const { page } = await openFresh(t, `${LOBBY}?ispreview=true&from=rail`);
    const banner = page.locator(".preview-banner");
    await banner.waitFor();
    assert.match(await banner.innerText(), /You're viewing this server in preview mode\./);
    await banner.getByRole("button", { name: "Switch to full chat" }).click();
    await until("ispreview gone", async () => (await address(page)) === `${LOBBY}?from=rail`);
    // The banner goes with the render that follows the new address.
    await banner.waitFor({ state: "detached", timeout: 5000 });
  });

  it("a guest of a public server sees the join banner, and Join Server joins by id and opens the server", async (t) => {
    await control("/reset", {});
    const { page } = await rig.open(t);
    await page.goto(rig.origin);
    await signIn(page);
    await navigateInPage(page, "/servers/s_pub_speed/channels/s_pub_speed_general");
    const banner = page.locator(".preview-banner");
    await banner.waitFor();
    assert.match(await banner.innerText(), /You're viewing as a guest\.\s+Join Speedrunners Anonymous to send messages, react, and join voice channels\./);
    await banner.getByRole("button", { name: "Join Server" }).click();
    await toast(page, "Joined!");
    // The server's address, which the page then takes on to the channel it resolves.
    await until("the server's page", async () => /^\/servers\/s_pub_speed(\/channels\/[^/?]+)?$/.test(await address(page)));
    await until("the banner gone", async () => (await banner.count()) === 0);
    const joins = await control("/requests?route=/join_server_by_invite");
    assert.deepEqual(joins.map((r) => r.body), [{ server_id: "s_pub_speed", join_type: "server_id" }]);
  });
});

describe("reports", () => {
  it("a message report needs a reason and reaches the moderators with its message and channel", async (t) => {
    const { page } = await openFresh(t, LOBBY);
    const [own] = (await control("/messages/post", { from: "u_demo", channelId: "c_lane_lobby", content: "my own words" })).messages.map((m) => m.id);
    await row(page, own).waitFor();
    assert.equal((await menuOf(page, own)).includes("Report Message"), false);
    await page.keyboard.press("Escape");

    await choose(page, "ln_2", "Report Message");
    const dialog = page.getByRole("dialog", { name: "Report message" });
    await dialog.waitFor();
    await dialog.getByRole("button", { name: "Submit report" }).click();
    await dialog.getByRole("alert").filter({ hasText: "Please select a reason" }).waitFor();
    await dialog.getByLabel("Spam").check();
    await dialog.getByLabel("What happened").fill("  Posted the same link five times.  ");
    await dialog.getByRole("button", { name: "Submit report" }).click();
    await toast(page, "Report submitted. Thank you for helping keep the community safe.");
    await dialog.waitFor({ state: "detached" });
    const { reports } = await control("/reports/model");
    assert.deepEqual(
      reports.map(({ type, serverId, reporterId, channelId, messageId, reason, description }) => ({ type, serverId, reporterId, channelId, messageId, reason, description })),
      [{ type: "message", serverId: "s_lane", reporterId: "u_demo", channelId: "c_lane_lobby", messageId: "ln_2", reason: "spam", description: "Posted the same link five times." }],
    );
  });

  it("the report routes check the reporter, the reason, the length and the target", async () => {
    await control("/reset", {});
    const demo = await as(DEMO);
    const cases = [
      ["a member", "/api/servers/s_lane/reports/user", { reason: "harassment", description: "", target_user_id: "u_cara" }, 200],
      ["an unknown reason", "/api/servers/s_lane/reports/user", { reason: "boring", target_user_id: "u_cara" }, 400],
      ["no reason", "/api/servers/s_lane/reports/message", { message_id: "ln_2", channel_id: "c_lane_lobby" }, 400],
      ["a description over 1000", "/api/servers/s_lane/reports/user", { reason: "other", description: "x".repeat(1001), target_user_id: "u_cara" }, 400],
      ["someone not in the server", "/api/servers/s_lane/reports/user", { reason: "spam", target_user_id: "u_alice" }, 404],
      ["oneself", "/api/servers/s_lane/reports/user", { reason: "spam", target_user_id: "u_demo" }, 400],
      ["a server the reporter is not in", "/api/servers/s_pub_speed/reports/user", { reason: "spam", target_user_id: "u_cara" }, 403],
      ["a message of another channel", "/api/servers/s_lane/reports/message", { reason: "spam", message_id: "m_1", channel_id: "c_lane_lobby" }, 404],
      ["a channel of another server", "/api/servers/s_lane/reports/message", { reason: "spam", message_id: "m_1", channel_id: "c_hq_general" }, 404],
    ];
    for (const [what, path, body, code] of cases) assert.equal((await demo(path, body)).status, code, what);
    assert.equal((await control("/reports/model")).reports.length, 1);
  });
});

describe("forwarding", () => {
  it("the own channel is refused, another server's channel gets the message and opens at it", async (t) => {
    const { page } = await openFresh(t, LOBBY);
    await choose(page, "ln_1", "Forward Message");
    const dialog = page.getByRole("dialog", { name: "Forward message" });
    await dialog.waitFor();
    await dialog.locator('.forward-row[data-server-id="s_lane"]').click();
    const lobby = dialog.locator('.forward-row[data-channel-id="c_lane_lobby"]');
    assert.match(await lobby.innerText(), /#lobby\s+CURRENT/);
    await lobby.click();
    await toast(page, "Can't forward to the same channel");
    assert.equal(await dialog.count(), 1);
    assert.equal((await control("/requests?route=/api/channels/c_lane_lobby/messages/ln_1/forward")).length, 0);

    await dialog.getByRole("button", { name: "Back to servers" }).click();
    await dialog.getByLabel("Search servers").fill("demo");
    assert.deepEqual(await dialog.locator(".forward-row .forward-row-name").allInnerTexts(), ["Demo HQ"]);
    await dialog.locator('.forward-row[data-server-id="s_hq"]').click();
    await dialog.locator('.forward-row[data-channel-id="c_hq_general"]').click();
    await toast(page, "Message forwarded");
    await dialog.waitFor({ state: "detached" });
    const [request] = await control("/requests?route=/api/channels/c_lane_lobby/messages/ln_1/forward");
    assert.deepEqual(request.body, { targetChannelId: "c_hq_general", serverId: "s_hq" });
    const stored = await control("/messages/model?channel=c_hq_general");
    const newId = stored.ids.at(-1);
    await until("the target channel at the new message", async () => (await page.evaluate(() => location.pathname)) === "/servers/s_hq/channels/c_hq_general");
    await row(page, newId).waitFor();
    assert.match(await row(page, newId).locator(".forwarded-header").innerText(), /Forwarded from\s+Cara\s+in\s+#lobby\s+· Quiet Lane/);
  });

  it("the forward route needs the right to read the source and to send in the target", async () => {
    await control("/reset", {});
    const demo = await as(DEMO);
    const cara = await as(CARA);
    const forward = (who, channelId, messageId, targetChannelId) => who(`/api/channels/${channelId}/messages/${messageId}/forward`, { targetChannelId });
    // Bob's Den's announcements are read-only for its members.
    assert.equal((await forward(demo, "c_lane_lobby", "ln_1", "c_den_news")).status, 403);
    // Cara is not in Bob's Den: neither its messages nor its channels are hers.
    assert.equal((await forward(cara, "c_den_chat", "m_4", "c_lane_lobby")).status, 404);
    assert.equal((await forward(cara, "c_lane_lobby", "ln_1", "c_den_chat")).status, 404);
    assert.equal((await forward(demo, "c_lane_lobby", "ln_1", "c_lane_lobby")).status, 400);
    assert.equal((await forward(demo, "c_lane_lobby", "m_1", "c_hq_general")).status, 404, "a message of another channel");
    const ok = await forward(demo, "c_lane_lobby", "ln_1", "c_den_chat");
    assert.equal(ok.status, 200);
    assert.deepEqual([ok.body.channelId, ok.body.messageType, ok.body.forwardedFrom.messageId, ok.body.content], ["c_den_chat", "forwarded", "ln_1", "Welcome to the lane. Take it easy."]);
  });
});

describe("the pins panel", () => {
  it("lists the channel's pins, jumps to one and unpins another", async (t) => {
    const { page } = await openFresh(t, "/servers/s_hq/channels/c_hq_general");
    await page.getByRole("button", { name: "Pinned Messages" }).click();
    const panel = page.getByRole("complementary", { name: "Pinned Messages" });
    await until("the three seeded pins", async () => (await panel.locator(".pins-panel-item").count()) === 3);
    assert.deepEqual(await panel.locator(".pins-panel-item").evaluateAll((els) => els.map((e) => e.dataset.pinId)), ["g_0120", "g_0042", "m_1"]);

    await panel.locator('.pins-panel-item[data-pin-id="m_1"]').getByRole("button", { name: "Jump to message" }).click();
    await until("m_1 highlighted", () => page.evaluate(() => document.querySelector(".message-list-scroller")?.dataset.highlightedId === "m_1"));
    // The link's key goes once it was followed.
    await until("the address without msg", async () => (await address(page)) === "/servers/s_hq/channels/c_hq_general");

    await panel.locator('.pins-panel-item[data-pin-id="g_0042"]').getByRole("button", { name: "Unpin message" }).click();
    await until("the pin gone from the panel", async () => (await panel.locator(".pins-panel-item").count()) === 2);
    assert.deepEqual((await control("/pins/model?channel=c_hq_general")).pins.map((p) => p.messageId), ["g_0120", "m_1"]);

    await panel.getByRole("button", { name: "Close pins panel" }).click();
    assert.equal(await panel.count(), 0);
  });
});
