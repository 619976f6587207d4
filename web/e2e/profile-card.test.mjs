// The profile card, the server profile dialog and the user panel in Chromium against the test
// platform: cards from a message author and a member row, a note, a nickname and a time-out
// from the card, an oversized server avatar that never leaves the page, and a status change
// seen by a friend in a second browser context.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { URLS, control, navigateInPage, setUpRig, signIn, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });
const ALICE = ["alice@example.com", "correct-horse-9", ""];
const HQ = "/servers/s_hq/channels/c_hq_general";
const card = (id) => `[data-profile-card=${id}]`;

async function signedIn(t, account, path) {
  const opened = await rig.open(t);
  await opened.page.goto(rig.origin);
  await signIn(opened.page, account);
  if (path) await navigateInPage(opened.page, path);
  return opened;
}

const requests = async (route, method) => (await control(`/requests?route=${encodeURIComponent(route)}`)).filter((r) => !method || r.method === method);
const toast = (page, text) => page.waitForSelector(`[data-sonner-toast]:has-text("${text}")`);

// The menu closes on any scroll, and the member list beside the card may scroll itself as
// rows arrive: a menu gone before the press is opened again.
async function menuEntry(page, userId, label) {
  for (let attempt = 1; ; attempt++) {
    await page.click(`${card(userId)} button[aria-label="More options"]`);
    try {
      return await page.click(`.context-menu [role=menuitem]:has-text("${label}")`, { timeout: 5000 });
    } catch (e) {
      if (attempt === 3) throw e;
    }
  }
}

describe("profile card", () => {
  it("opens beside a message author and beside a member row, and one press outside closes it", async (t) => {
    await control("/reset", {});
    const { page } = await signedIn(t, undefined, HQ);
    await page.waitForSelector(".message-list-scroller [data-message-id] .message-author");
    const author = page.locator('.message-list-scroller .message-author:has-text("Alice")').last();
    await author.click();
    await page.waitForSelector(card("u_alice"));
    // The fetched profile completes the caller's bare id.
    await page.waitForSelector(`${card("u_alice")} .card-bio:has-text("bio of alice")`);
    const box = await author.boundingBox();
    const placed = await page.locator(card("u_alice")).boundingBox();
    assert.equal(Math.round(placed.width), 352);
    // 352 + 12 px to the name's left when that stays inside the window, else 12 px to its right.
    const wantX = box.x - 352 - 12 >= 12 ? box.x - 352 - 12 : box.x + box.width + 12;
    assert.ok(Math.abs(placed.x - wantX) <= 1, `card at ${placed.x}, want ${wantX}; author at ${box.x}–${box.x + box.width}`);
    // 16 px above the name, unless that would push the card's foot past the window's margin.
    const wantTop = Math.max(12, Math.min(box.y - 16, 720 - placed.height - 12));
    assert.ok(Math.abs(placed.y - wantTop) <= 1, `card top ${placed.y}, want ${wantTop}`);
    // Beside the card, whatever the columns to its left.
    await page.mouse.click(placed.x + placed.width + 40, 700);
    await page.waitForSelector(card("u_alice"), { state: "detached" });

    const row = page.locator(".member-list [data-member-id=u_cara]");
    await row.click();
    await page.waitForSelector(card("u_cara"));
    const rowBox = await row.boundingBox();
    const cardBox = await page.locator(card("u_cara")).boundingBox();
    // The member list is on the right: the card sits 352 + 12 px to the row's left.
    assert.ok(Math.abs(cardBox.x - (rowBox.x - 352 - 12)) <= 1, `card at ${cardBox.x}, row at ${rowBox.x}`);
    await page.keyboard.press("Escape");
    await page.waitForSelector(card("u_cara"), { state: "detached" });
  });

  it("saves a note on Enter and a nickname given in the server", async (t) => {
    await control("/reset", {});
    const { page } = await signedIn(t, undefined, HQ);
    await page.click(".member-list [data-member-id=u_cara]");
    await page.waitForSelector(`${card("u_cara")} .card-bio`);
    const note = page.locator(`${card("u_cara")} .card-note textarea`);
    await note.fill("met at the raid");
    await note.press("Enter");
    await until("the note on the platform", async () => (await control("/members/notes?userId=u_demo")).u_cara === "met at the raid");
    // Escape in the field discards and leaves the card open.
    await note.fill("never mind");
    await note.press("Escape");
    assert.equal(await note.inputValue(), "met at the raid");
    assert.equal(await page.locator(card("u_cara")).count(), 1);

    await menuEntry(page, "u_cara", "Change nickname");
    const field = page.locator(`${card("u_cara")} .card-nickname-input`);
    assert.equal(await field.getAttribute("maxlength"), "32");
    await field.fill("  Captain Cara ");
    await field.press("Enter");
    await toast(page, "Nickname updated");
    assert.equal((await control("/profiles/member?serverId=s_hq&userId=u_cara")).nickname, "Captain Cara");
    await page.waitForSelector(`${card("u_cara")} .card-name:has-text("Captain Cara")`);
    const [patch] = await requests("/api/servers/s_hq/members/u_cara/nickname", "PATCH");
    assert.deepEqual(patch.body, { nickname: "Captain Cara" });
  });

  it("times a member out with 10 minutes chosen and a reason of at most 512 characters", async (t) => {
    await control("/reset", {});
    const { page } = await signedIn(t, undefined, HQ);
    await page.click(".member-list [data-member-id=u_cara]");
    await page.waitForSelector(`${card("u_cara")} .card-bio`);
    await menuEntry(page, "u_cara", "Time out");
    const dialog = page.locator('.modal-backdrop:has-text("Time out member")');
    await dialog.waitFor();
    assert.equal(await dialog.locator("input[type=radio]:checked").count(), 1);
    assert.equal(await dialog.locator("label:has(input:checked)").textContent(), "10 minutes");
    await dialog.locator("textarea").fill("x".repeat(600));
    assert.equal((await dialog.locator("textarea").inputValue()).length, 512);
    const sent = Date.now();
    await dialog.locator('button:has-text("Time out")').click();
    await toast(page, "Cara is timed out");
    const [put] = await requests("/api/servers/s_hq/members/u_cara/timeout", "PUT");
    assert.equal(put.body.durationSeconds, 600);
    assert.equal(put.body.reason.length, 512);
    const until10 = Date.parse((await control("/profiles/member?serverId=s_hq&userId=u_cara")).timeoutUntil) - sent;
    assert.ok(until10 > 590_000 && until10 < 610_000, `ends in ${until10} ms`);
    // The card now offers to lift it.
    await menuEntry(page, "u_cara", "Remove timeout");
    await toast(page, "Cara's timeout was removed");
    assert.equal((await control("/profiles/member?serverId=s_hq&userId=u_cara")).timeoutUntil, null);
  });

  it("shows another user's banner only as a picture, and their colours only when plain", async (t) => {
    await control("/reset", {});
    const hostile = "var(--x, url(http://127.0.0.1:1/track.png))";
    const picture = `${URLS.rest}/b.png"), url(http://127.0.0.1:1/track.png`;
    await control("/account/profile", { userId: "u_cara", fields: { primaryColor: hostile, secondaryColor: "#dc4a50" } });
    await control("/account/profile", { userId: "u_alice", fields: { primaryColor: hostile, bannerUrl: picture } });
    const { page } = await signedIn(t, undefined, HQ);

    await page.click(".member-list [data-member-id=u_cara]");
    await page.waitForSelector(`${card("u_cara")} .card-bio:has-text("bio of cara")`);
    // The refused colour leaves the id's own hue.
    assert.match(await page.locator(`${card("u_cara")} .card-banner`).getAttribute("style"), /^background-color: rgb\(\d+, \d+, \d+\);$/);
    await page.keyboard.press("Escape");

    await page.click(".member-list [data-member-id=u_alice]");
    const img = page.locator(`${card("u_alice")} .card-banner img`);
    await img.waitFor();
    assert.equal(await img.getAttribute("src"), new URL(picture).href);
    assert.equal((await page.locator(`${card("u_alice")} .card-banner`).getAttribute("style")) ?? "", "");
  });

  it("puts the typed text as the conversation's draft and opens it", async (t) => {
    await control("/reset", {});
    const { page } = await signedIn(t, undefined, HQ);
    await page.click(".member-list [data-member-id=u_alice]");
    const field = page.locator(`${card("u_alice")} .card-message input`);
    // The row shows her nickname; the field names her display name from the profile.
    await page.waitForSelector(`${card("u_alice")} .card-message input[placeholder="Message @Alice"]`);
    await field.fill("  see you at nine  ");
    await page.click(`${card("u_alice")} .card-message button:has-text("Send in a DM")`);
    await page.waitForFunction(() => location.pathname === "/dm/u_alice");
    assert.equal(await page.locator(card("u_alice")).count(), 0);
    await until("the draft in the box", () => page.evaluate(() => document.querySelector("textarea, [contenteditable=true]")?.value?.includes?.("see you at nine") || document.querySelector("[contenteditable=true]")?.textContent?.includes("see you at nine")));
  });
});

describe("server profile", () => {
  it("refuses an avatar of 5 MiB + 1 byte without a request, and uploads one under it", async (t) => {
    await control("/reset", {});
    const { page } = await signedIn(t, undefined, "/dashboard");
    await page.evaluate(() => window.__corvelTest.serverProfile.open({ serverId: "s_hq" }));
    await page.waitForSelector('.modal-backdrop:has-text("Server profile")');
    const input = page.locator("[data-server-avatar-input]");
    const png = Buffer.from("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d4944415478da63f8ffff3f0005fe02fea73a8e1b0000000049454e44ae426082", "hex");
    await input.setInputFiles({ name: "big.png", mimeType: "image/png", buffer: Buffer.concat([png, Buffer.alloc(5 * 1024 * 1024 + 1 - png.length)]) });
    await toast(page, "Avatar must be under 5MB");
    assert.equal((await requests("/files/upload/member-avatar/s_hq")).length, 0);

    await input.setInputFiles({ name: "small.png", mimeType: "image/png", buffer: png });
    await toast(page, "Avatar updated");
    assert.equal((await requests("/files/upload/member-avatar/s_hq")).length, 1);
    const url = (await control("/profiles/member?serverId=s_hq&userId=u_demo")).avatarUrl;
    assert.match(url, /\/files\/[0-9a-f]+\/small\.png$/);
    await page.waitForSelector(`.server-profile-avatar img[src="${url}"]`);
  });
});

describe("user panel", () => {
  it("a status picked in the menu reaches a friend; the status in use sends nothing", async (t) => {
    await control("/reset", {});
    const demo = await signedIn(t, undefined, "/dashboard");
    const alice = await signedIn(t, ALICE, "/dashboard");
    const panel = demo.page.locator(".user-panel");
    await panel.locator(".user-panel-card").click();
    const menu = demo.page.locator('[role=menu][aria-label="Status"]');
    // Opening focuses the checked entry; the arrows wrap.
    assert.equal(await demo.page.evaluate(() => document.activeElement?.textContent), "Online");
    await demo.page.keyboard.press("ArrowUp");
    assert.match(await demo.page.evaluate(() => document.activeElement?.textContent), /Set Custom Status/);
    await demo.page.keyboard.press("Escape");
    await menu.waitFor({ state: "detached" });
    assert.equal(await demo.page.evaluate(() => document.activeElement?.classList.contains("user-panel-card")), true);

    await panel.locator(".user-panel-card").click();
    await menu.locator('[role=menuitemradio]:has-text("Online")').click();
    assert.equal((await requests("/api/users/status/custom")).length, 0);

    // The status chosen next is the only one sent: the one already set went nowhere.
    await panel.locator(".user-panel-card").click();
    await menu.locator('[role=menuitemradio]:has-text("Do Not Disturb")').click();
    await until("Alice sees Demo as dnd", () => alice.page.evaluate(() => window.__corvelTest.presence.users().u_demo?.statusType === "dnd"));
    const puts = await requests("/api/users/status/custom");
    assert.deepEqual(puts.map((r) => r.body), [{ statusType: "dnd", statusText: "", statusEmoji: "" }]);
    await demo.page.waitForSelector('.user-panel-status:has-text("Do Not Disturb")');
  });

  it("the call strip opens the call's channel and disconnects off it; a server mute makes Mute do nothing", async (t) => {
    await control("/reset", {});
    const { page } = await rig.open(t);
    await page.goto(rig.origin);
    await page.waitForFunction(() => window.__corvelTest?.callAdapter);
    // A stand-in call in #general of Demo HQ, muted by the server.
    await page.evaluate(() => {
      let inCall = true;
      window.__calls = { toggles: 0, roomDropped: false, events: [] };
      for (const name of ["markChannelAsLeft", "clearSelectedChannel"]) addEventListener(name, (e) => window.__calls.events.push([name, e.detail]));
      const place = { kind: "channel", serverId: "s_hq", channelId: "c_hq_general", channelName: "general", serverName: "Demo HQ" };
      window.__corvelTest.callAdapter.set({
        callView: () => (inCall ? { connection: "connected", place, latencyMs: 42 } : null),
        callLocation: () => (inCall ? { serverId: "s_hq", channelId: "c_hq_general" } : null),
        leaveCall: async () => {
          inCall = false;
        },
        hasCurrentCall: () => inCall,
        disconnectRoom: () => (window.__calls.roomDropped = true),
        voiceState: () => ({ muted: false, deafened: false, serverMuted: true, serverDeafened: false, permissionMuted: false }),
        toggleMute: () => window.__calls.toggles++,
      });
    });
    await signIn(page);
    await navigateInPage(page, "/dashboard");
    const strip = page.locator(".user-panel .panel-call");
    await strip.waitFor();
    assert.equal(await strip.locator(".panel-call-text").textContent(), "Voice Connected#general / Demo HQ");

    const mute = page.locator('.user-panel [aria-label="Mute"]');
    assert.equal(await mute.getAttribute("data-tip"), "Server muted by admin");
    await mute.click();
    assert.equal(await page.evaluate(() => window.__calls.toggles), 0);

    await strip.locator(".panel-call-text").click();
    await page.waitForFunction(() => location.pathname === "/servers/s_hq/channels/c_hq_general");
    await navigateInPage(page, "/dashboard");
    await page.evaluate(() => {
      const replace = history.replaceState.bind(history);
      history.replaceState = (state, unused, url) => {
        (window.__calls.replaced ??= []).push(String(url));
        return replace(state, unused, url);
      };
    });
    await page.click('.user-panel [aria-label="Disconnect"]');
    // The server page may go on to a channel of its own choosing; the panel replaced the entry with the server.
    await page.waitForFunction(() => window.__calls.replaced);
    assert.equal(await page.evaluate(() => window.__calls.replaced[0]), "/servers/s_hq");
    const calls = await page.evaluate(() => window.__calls);
    assert.deepEqual(calls.events, [
      ["markChannelAsLeft", { serverId: "s_hq", channelId: "c_hq_general" }],
      ["clearSelectedChannel", { serverId: "s_hq", channelId: "c_hq_general" }],
    ]);
    assert.equal(calls.roomDropped, true);
  });
});
