// Presence and the member list in Chromium against the test platform: the panel beside a
// server channel, people coming online in a second browser context, roster rows that
// arrive after a live update, and a gateway that never answers the list.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { control, navigateInPage, pauseClock, setUpRig, signIn, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });
const BOB = ["bob@example.com", "battery-staple-7", ""];
const GUILD = "/servers/s_guild/channels/c_guild_general";

const members = (page) => page.evaluate(() => window.__corvelTest.members.state());
const presence = (page, id) => page.evaluate((u) => window.__corvelTest.presence.users()[u] ?? null, id);

/** The panel's rows in order: "[group:count]" for headers, the member id for rows. */
const panelRows = (page) =>
  page.$$eval(".member-list [data-group-id], .member-list [data-member-id]", (els) =>
    els.map((e) => (e.dataset.groupId ? `[${e.dataset.groupId}:${e.querySelector(".member-group-count")?.textContent}]` : e.dataset.memberId)),
  );

/**
 * Signed in with the guild's channel open. With `paused` the page's clock stops after the
 * sign-in, so its timers and Date.now move only as the test runs the clock.
 */
async function openGuild(t, { paused = false } = {}) {
  const opened = await rig.open(t);
  const { page } = opened;
  if (paused) await page.clock.install();
  await page.goto(rig.origin);
  await signIn(page);
  if (paused) await pauseClock(page);
  await navigateInPage(page, GUILD);
  return opened;
}

/** Injects a roster and waits until the page has taken it in. */
async function injectRoster(page, roster) {
  await page.evaluate(() => (window.__rosterBefore = window.__corvelTest.members.state().items));
  await control("/gateway/inject", { to: "u_demo", event: "MEMBER_LIST_DATA", payload: roster });
  await until("the roster taken in", () => page.evaluate(() => window.__corvelTest.members.state().items !== window.__rosterBefore));
}

describe("member list", () => {
  it("a list that is never answered shows the retry after 15 s, and Try again loads it", async (t) => {
    await control("/reset", {});
    await control("/members/mode", { silent: true });
    const { page } = await openGuild(t, { paused: true });
    await page.waitForSelector(".member-list .member-list-spinner");
    await page.clock.runFor(14_000);
    assert.equal(await page.locator(".member-list [role=alert]").count(), 0, "no retry 14 s in");
    await page.clock.runFor(2_000);
    await page.waitForSelector(".member-list [role=alert]");
    assert.match(await page.textContent(".member-list [role=alert]"), /The member list didn’t load\./);
    await control("/members/mode", { silent: false });
    await page.click(".member-list [role=alert] button");
    await page.waitForSelector(".member-list [data-member-id=u_demo]");
    assert.deepEqual((await members(page)).range, { start: 0, end: 100 });
  });

  it("a member coming online moves into the online group in name order", async (t) => {
    await control("/reset", {});
    const { page } = await openGuild(t);
    await until("the guild's rows", async () => (await panelRows(page)).length === 6);
    assert.deepEqual(await panelRows(page), ["[__online__:1]", "u_demo", "[__offline__:3]", "u_alice", "u_bob", "u_dan"]);
    assert.match(await page.textContent(".member-list-count"), /1 online/);
    // Bob signs in elsewhere.
    const other = await rig.open(t);
    await other.page.goto(rig.origin);
    await signIn(other.page, BOB);
    await until("Bob's move", async () => (await panelRows(page)).join() === "[__online__:2],u_bob,u_demo,[__offline__:2],u_alice,u_dan");
    assert.equal(await page.getAttribute(".member-list [data-member-id=u_bob]", "data-online"), "true");
    assert.match(await page.textContent(".member-list-count"), /2 online/);
    // And leaves again: back to the offline group, between Alice and Dan.
    await other.context.close();
    await until("Bob's return", async () => (await panelRows(page)).join() === "[__online__:1],u_demo,[__offline__:3],u_alice,u_bob,u_dan", 10_000);
    assert.equal((await presence(page, "u_bob")).isOnline, false);
  });

  it("a live online beats an offline roster row 10 s later, not one 15 s later", async (t) => {
    await control("/reset", {});
    const { page } = await openGuild(t, { paused: true });
    await until("the guild's rows", async () => (await panelRows(page)).length === 6);
    const offlineRows = (await members(page)).items;
    await control("/gateway/inject", { to: "u_demo", event: "PRESENCE_UPDATE", payload: { userId: "u_dan", isOnline: true, statusType: "online", activityName: "Chess" } });
    await until("Dan's live update", async () => (await presence(page, "u_dan"))?.isOnline === true);
    const roster = { serverId: "s_guild", items: offlineRows, totalItems: offlineRows.length, groups: offlineRows.filter((r) => r.type === "group"), memberCount: 4, onlineCount: 1 };
    await page.clock.fastForward(10_000);
    await injectRoster(page, roster);
    const kept = await presence(page, "u_dan");
    assert.deepEqual([kept.isOnline, kept.statusType, kept.activityName], [true, "online", "Chess"]);
    // The row shows the live state over the roster's.
    assert.equal(await page.getAttribute(".member-list [data-member-id=u_dan]", "data-online"), "true");
    await page.clock.fastForward(5_000);
    await injectRoster(page, roster);
    await until("the roster's correction", async () => (await presence(page, "u_dan"))?.isOnline === false);
    assert.equal((await presence(page, "u_dan")).activityName, null);
    assert.equal(await page.getAttribute(".member-list [data-member-id=u_dan]", "data-online"), "false");
  });

  it("the crowded server's window grows by 50 near its end and counts its people", async (t) => {
    await control("/reset", {});
    await control("/members/join", { serverId: "s_plaza", userId: "u_demo" });
    const opened = await rig.open(t);
    const { page } = opened;
    await page.goto(rig.origin);
    await signIn(page);
    await navigateInPage(page, "/servers/s_plaza/channels/c_plaza_general");
    await until("the first window", async () => (await members(page)).items.length === 100);
    const first = await members(page);
    assert.deepEqual([first.totalMembers, first.onlineCount], [10_000, 2_000]);
    assert.match(await page.textContent(".member-list-count"), /2,?000 online/);
    await page.$eval(".member-list-rows", (el) => (el.scrollTop = el.scrollHeight));
    await until("the grown window", async () => (await members(page)).range.end === 150);
    await until("its rows", async () => (await members(page)).items.length === 150);
  });
});
