// The home page, the friends view and the narrow conversation lists of the demo account,
// against the test platform's seeded friends, requests and conversations.
import { test } from "node:test";
import assert from "node:assert/strict";
import { control, navigateInPage, nothingWithin, setUpRig, signIn, toastShown, until, URLS } from "./harness.mjs";

const rig = setUpRig({ platform: true });

async function openAt(t, path, { narrow = false, scenario, clock = false } = {}) {
  await control("/reset", {});
  if (scenario) await control("/scenario", scenario);
  const opened = await rig.open(t);
  const { page } = opened;
  if (narrow) await page.setViewportSize({ width: 420, height: 760 });
  if (clock) await page.clock.install();
  await page.goto(rig.origin);
  await signIn(page);
  await navigateInPage(page, path);
  // The boot splash takes the pointer until it goes.
  await page.waitForFunction(() => {
    const el = document.getElementById("boot-splash");
    return !el || el.style.display === "none";
  });
  return opened;
}

const idsIn = (page, selector) => page.locator(selector).evaluateAll((els) => els.map((e) => e.getAttribute("data-user-id")).sort());
const search = (page) => new URL(page.url()).searchParams;

test("the home page groups the seeded friends, and the requests row opens the pending tab", async (t) => {
  const { page } = await openAt(t, "/dashboard");
  await page.waitForSelector('.friends-panel [data-group="offline"] .fp-row');
  assert.deepEqual(await idsIn(page, '.friends-panel [data-group="online"] .fp-row'), ["u_alice", "u_bob", "u_cara", "u_gus"]);
  // Invisible counts as offline.
  assert.deepEqual(await idsIn(page, '.friends-panel [data-group="offline"] .fp-row'), ["u_eve", "u_finn"]);
  assert.equal(await page.locator('.friends-panel [data-group="voice"]').count(), 0);
  const line = (id) => page.locator(`.fp-row[data-user-id="${id}"] .fp-row-line`).innerText();
  assert.deepEqual([await line("u_bob"), await line("u_eve")], ["Idle", "Offline"]);
  // A live presence update reaches the row: the activity, then the status text without one.
  await control("/gateway/emit", { to: "u_demo", event: "PRESENCE_UPDATE", payload: { userId: "u_alice", statusType: "online", isOnline: true, activityName: "Rocket League", activityType: "playing" } });
  await until("Alice's activity", async () => (await line("u_alice")) === "Rocket League");
  await control("/gateway/emit", { to: "u_demo", event: "PRESENCE_UPDATE", payload: { userId: "u_cara", statusType: "dnd", isOnline: true, statusText: "Ranked grind" } });
  await until("Cara's status text", async () => (await line("u_cara")) === "Ranked grind");
  assert.match(await page.locator(".fp-online").innerText(), /^4 online$/);

  const row = page.locator(".fp-requests");
  await until("both requests", async () => (await row.locator(".fp-requests-title").innerText()) === "2 friend requests");
  assert.match(await row.locator(".fp-requests-names").innerText(), /^(Dan and Hana|Hana and Dan)$/);
  assert.match(await page.locator(".home-summary").innerText(), /^You have 2 friend requests( and \d+ unread conversations?)?\.$/);

  await row.click();
  await page.waitForSelector('.friends-view[data-tab="pending"]');
  assert.equal(search(page).get("view"), "friends");
  assert.equal(search(page).get("tab"), "pending");
  await page.waitForSelector('.fv-row[data-user-id="u_dan"]');
  assert.deepEqual(await idsIn(page, ".fv-list .fv-row"), ["u_dan", "u_hana"]);
});

test("accepting from the pending tab makes the friendship and refreshes the lists", async (t) => {
  const { page } = await openAt(t, "/dashboard?view=friends&tab=pending");
  const dan = page.locator('.fv-row[data-user-id="u_dan"]');
  await dan.getByRole("button", { name: "Accept" }).click();
  await toastShown(page, "Friend request accepted");
  await until("Dan's row gone", async () => (await dan.count()) === 0);
  assert.deepEqual((await control("/social/model?user=u_dan")).friendships, [["u_dan", "u_demo"]]);
  assert.equal(await page.locator('.fv-tab[data-tab="pending"] .fv-count').innerText(), "1");

  await page.locator('.fv-tab[data-tab="all"]').click();
  await page.waitForSelector('.fv-row[data-user-id="u_dan"]');
  assert.equal(await page.locator('.fv-row[data-user-id="u_dan"]').getAttribute("aria-label"), "Message Dan");
});

test("a one-character search waits for a submit; results leave out the user and friends", async (t) => {
  const { page } = await openAt(t, "/dashboard?view=friends&tab=search", { clock: true });
  const asked = [];
  page.on("request", (r) => {
    const u = new URL(r.url());
    if (u.pathname === "/friends/search") asked.push(u.searchParams.get("query"));
  });
  const input = page.getByPlaceholder("Enter a username");
  await input.fill("a");
  // Well past the typing pause; a search it let out would be seen within the real wait.
  await page.clock.runFor(900);
  await nothingWithin(200);
  assert.deepEqual(asked, []);
  assert.equal(await page.locator(".fv-empty h3").innerText(), "Who are you looking for?");

  await input.press("Enter");
  await page.waitForSelector(".fv-results .fv-row");
  assert.deepEqual(asked, ["a"]);
  const shown = await idsIn(page, ".fv-results .fv-row");
  // The platform matched Alice and Cara too: they are friends already.
  for (const id of ["u_kai", "u_dan", "u_hana"]) assert.ok(shown.includes(id), `${id} is listed`);
  for (const id of ["u_demo", "u_alice", "u_cara"]) assert.ok(!shown.includes(id), `${id} is left out`);
  // Hana asked the demo account, Ivan was asked by it.
  assert.equal(await page.locator('.fv-row[data-user-id="u_hana"] .fv-action').innerText(), "Accept");

  // Two characters search once the typing pauses, without a submit.
  await input.fill("ka");
  await until("the typed search", () => asked.length === 2);
  assert.deepEqual(asked, ["a", "ka"]);
  const kai = page.locator('.fv-row[data-user-id="u_kai"]');
  await kai.getByRole("button", { name: "Add" }).click();
  await until("the request mark", async () => (await kai.locator(".fv-sent-mark").count()) === 1);
  assert.ok((await control("/social/model?user=u_kai")).requests.some((r) => r.from === "u_demo" && r.to === "u_kai"));
});

test("showDmList on a narrow window opens the full-screen list and leaves the address", async (t) => {
  const { page } = await openAt(t, "/dashboard?showDmList=true", { narrow: true });
  await page.waitForSelector(".dm-list-screen .chat-row");
  await until("the parameter gone", () => !search(page).has("showDmList"));
  assert.equal(new URL(page.url()).pathname, "/dashboard");
  assert.equal(await page.locator('.dm-list-bar [aria-current="page"]').innerText().then((s) => s.split("\n")[0]), "Messages");
  await page.locator(".dm-list-screen").getByRole("button", { name: "Back" }).click();
  await until("the list closed", async () => (await page.locator(".dm-list-screen").count()) === 0);
  await page.waitForSelector(".chats .chat-row");
});

test("conversation previews show a last message's markup as plain text", async (t) => {
  const { page } = await openAt(t, "/dashboard", { narrow: true });
  const preview = page.locator('.chats .chat-row[data-user-id="u_lea"] .chat-row-preview');
  await preview.waitFor();
  assert.equal(await preview.innerText(), "Sounds good, see you at 8!");
});

test("the chats menu stays inside the window and deletes a conversation at once", async (t) => {
  const { page } = await openAt(t, "/dashboard", { narrow: true });
  const eve = page.locator('.chats .chat-row[data-user-id="u_eve"]');
  await eve.waitFor();
  const box = await eve.boundingBox();
  // Near the window's right edge: the menu moves left to stay inside.
  await eve.click({ button: "right", position: { x: box.width - 4, y: box.height / 2 } });
  const menu = page.locator(".chat-menu");
  await menu.waitFor();
  const m = await menu.boundingBox();
  const view = page.viewportSize();
  assert.ok(m.x >= 0 && m.x + 212 <= view.width && m.y + 56 <= view.height, JSON.stringify(m));
  assert.deepEqual(await menu.getByRole("menuitem").allInnerTexts(), ["Delete Conversation"]);

  await menu.getByRole("menuitem", { name: "Delete Conversation" }).click();
  await toastShown(page, "Conversation deleted");
  await until("Eve's row gone", async () => (await eve.count()) === 0);
  const listed = await page.evaluate(async (api) => {
    const jwt = window.__corvelTest.session.state().jwt;
    const r = await fetch(`${api}/api/dm/conversations?page=1&limit=50`, { headers: { Authorization: `Bearer ${jwt}` } });
    return (await r.json()).conversations.map((c) => c.otherUserId);
  }, URLS.rest);
  assert.ok(!listed.includes("u_eve") && listed.includes("u_finn"));
});

test("without friends the view offers people from shared servers and the user's own name", async (t) => {
  await control("/reset", {});
  const { page } = await rig.open(t);
  await page.goto(rig.origin);
  await signIn(page, ["dan@corvel.test", "dan-plays-5", ""]);
  await navigateInPage(page, "/dashboard?view=friends");
  await page.waitForSelector(".fv-suggestions .fv-row");
  assert.equal(await page.locator(".fv-no-friends h3").innerText(), "Nobody here yet");
  // Dan shares the guild with these three and is friends with none of them.
  assert.deepEqual(await idsIn(page, ".fv-suggestions .fv-row"), ["u_alice", "u_bob", "u_demo"]);
  assert.equal(await page.locator('.fv-suggestions .fv-row[data-user-id="u_alice"] .fv-row-line').innerText(), "1 server in common");
  assert.equal(await page.locator(".fv-username-value").innerText(), "@dan");

  const alice = page.locator('.fv-suggestions .fv-row[data-user-id="u_alice"]');
  await alice.getByRole("button", { name: "Add" }).click();
  await until("the request mark", async () => (await alice.locator(".fv-sent-mark").innerText().catch(() => "")) === "Request sent");
  assert.ok((await control("/social/model?user=u_dan")).requests.some((r) => r.from === "u_dan" && r.to === "u_alice"));
});

test("a list that cannot load shows the alert line for four seconds and keeps the other tabs", async (t) => {
  const scenario = { route: "/friends/blocked", status: 500, body: { success: false }, times: 50 };
  const { page } = await openAt(t, "/dashboard?view=friends&tab=all", { scenario });
  await page.waitForSelector('.fv-row[data-user-id="u_alice"]');
  const alert = page.locator(".fv-alert");
  await alert.waitFor({ timeout: 20_000 });
  assert.equal(await alert.innerText(), "Couldn't load your friends list. Try refreshing.");
  const shownAt = Date.now();
  await alert.waitFor({ state: "detached", timeout: 8000 });
  assert.ok(Date.now() - shownAt > 3000, "the line stays about four seconds");
  assert.ok(await page.locator('.fv-row[data-user-id="u_alice"]').isVisible());
});
