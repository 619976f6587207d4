// Message actions in Chromium against the test platform: reactions between two accounts,
// edit and delete with their rollbacks, selection mode, and the menu's copied link.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { URLS, control, setUpRig, until } from "./harness.mjs";
import { chooseInMenu as choose, openConversationAs, messageRow as row, openMessageMenu as menuOf, toastShown as toast } from "./harness.mjs";

const rig = setUpRig({ platform: true });
const ALICE = ["alice@example.com", "correct-horse-9", ""];
const CARA = ["cara@corvel.test", "cara-plays-4", ""];
const GENERAL = "/servers/s_hq/channels/c_hq_general";

const openAs = (t, account, path = GENERAL) => openConversationAs(rig, t, account, path);

async function post(from, content, count = 1) {
  const r = await control("/messages/post", { from, channelId: "c_hq_general", content, count });
  return r.messages.map((m) => m.id);
}

describe("message actions", () => {
  it("a reaction goes both ways between two accounts and toggles off", async (t) => {
    await control("/reset", {});
    const demo = await openAs(t);
    const alice = await openAs(t, ALICE);
    const [id] = await post("u_cara", "react to this");
    for (const p of [demo.page, alice.page]) await row(p, id).waitFor();

    await row(demo.page, id).hover();
    await row(demo.page, id).locator('[data-quick-reaction="❤️"]').click();
    const heart = (p) => row(p, id).locator('.message-reaction[data-reaction="❤️"]');
    await until("alice sees demo's heart", async () => (await heart(alice.page).count()) === 1 && (await heart(alice.page).innerText()).includes("1"));
    assert.match(await heart(alice.page).getAttribute("title"), /^❤️ · 1 Demo Player\nClick to add ❤️ reaction$/);

    await heart(alice.page).click();
    await until("demo sees two", async () => (await heart(demo.page).count()) === 1 && (await heart(demo.page).innerText()).includes("2"));
    assert.equal(await heart(demo.page).getAttribute("title"), "❤️ · 2 Demo Player (You), Alice\nClick to remove your ❤️ reaction");

    await heart(demo.page).click();
    await until("alice sees one again", async () => (await heart(alice.page).innerText()).includes("1") && (await heart(alice.page).getAttribute("aria-pressed")) === "true");
    // Posted under the account's name, with no peer in a channel.
    const names = await Promise.all([demo.page, alice.page].map((p) => p.evaluate(() => window.__corvelTest.session.state().user.name)));
    const sent = (await control("/requests?route=/message_react")).map((r) => r.body);
    assert.deepEqual(sent, [names[0], names[1], names[0]].map((userName) => ({ messageId: id, reactionType: "❤️", userName })));
  });

  it("a member denied the add-reactions right gets the failure notice and adds nothing", async (t) => {
    await control("/reset", {});
    const demo = await openAs(t);
    const denied = await demo.page.evaluate(
      (url) => window.__corvelTest.session.apiFetch(url, { method: "PUT", body: { allow: [], deny: ["ADD_REACTIONS"] } }),
      `${URLS.rest}/channels/c_hq_general/permissions/user/u_cara`,
    );
    assert.equal(denied.ok, true);
    const cara = await openAs(t, CARA);
    const [id] = await post("u_alice", "no hearts for cara");
    await row(cara.page, id).hover();
    await row(cara.page, id).locator('[data-quick-reaction="❤️"]').click();
    await toast(cara.page, "Couldn't add reaction. Try again.");
    const answers = await control("/requests?route=/message_react");
    assert.equal(answers.length, 1);
    await row(demo.page, id).waitFor();
    assert.equal(await row(demo.page, id).locator(".message-reaction").count(), 0);
    assert.equal(await row(cara.page, id).locator(".message-reaction").count(), 0);
  });

  it("the platform reads and toggles reactions only for people who see the message, and a reset restores the seeded ones", async (t) => {
    await control("/reset", {});
    const cara = await openAs(t, CARA);
    const call = (page, path, body) => page.evaluate(([u, b]) => window.__corvelTest.session.apiFetch(u, { method: "POST", body: b }), [`${URLS.rest}${path}`, body]);
    const seeded = { "👍": [{ userId: "u_alice", userName: "Alice" }, { userId: "u_cara", userName: "Cara" }], "🔥": [{ userId: "u_demo", userName: "Demo Player" }] };
    // m_4 is in Bob's Den, which Cara is not in.
    const batch = (page) => call(page, "/api/reactions/batch", { messageIds: ["g_0007", "m_4", "nope"] }).then((r) => r.value);
    assert.deepEqual(await batch(cara.page), { success: true, reactions: { g_0007: seeded } });
    const refused = await call(cara.page, "/message_react", { messageId: "m_4", reactionType: "👍", userName: "Cara" });
    assert.equal(refused.error.status, 404);

    const demo = await openAs(t);
    assert.equal((await call(demo.page, "/message_react", { messageId: "g_0007", reactionType: "🔥", userName: "Demo Player" })).ok, true);
    assert.deepEqual(Object.keys((await batch(cara.page)).reactions.g_0007), ["👍"]);
    await control("/reset", {});
    assert.deepEqual((await batch(cara.page)).reactions.g_0007, seeded);
  });

  it("Reply, Edit and the search button put the caret in their box, so what is typed next lands there", async (t) => {
    await control("/reset", {});
    const { page } = await openAs(t);
    const [theirs] = await post("u_alice", "answer me");
    const [mine] = await post("u_demo", "my words");
    await row(page, mine).waitFor();
    const sends = async () => (await control("/requests?route=/send_message")).filter((r) => r.method === "POST").map((r) => r.body);
    const typeAndEnter = async (text) => {
      await page.keyboard.type(text);
      await page.keyboard.press("Enter");
    };

    await row(page, theirs).hover();
    await row(page, theirs).getByRole("button", { name: "Reply" }).click();
    await typeAndEnter("from the hover bar");
    await choose(page, theirs, "Reply");
    await typeAndEnter("from the menu");
    await until("both replies sent", async () => (await sends()).length === 2);
    assert.deepEqual((await sends()).map((b) => [b.content, b.replyToId]), [["from the hover bar", theirs], ["from the menu", theirs]]);

    await choose(page, mine, "Edit Message");
    await typeAndEnter(" and more");
    const edit = await until("the edit", async () => (await control("/requests?route=/update_message"))[0]);
    assert.equal(edit.body.content, "my words and more");

    await page.getByRole("button", { name: "Search messages" }).click();
    await page.keyboard.type("zebra");
    assert.equal(await page.locator(".search-input").inputValue(), "zebra");
  });

  it("an edit the server refuses with a 500 is rolled back", async (t) => {
    await control("/reset", {});
    const { page } = await openAs(t);
    const [id] = await post("u_demo", "before the edit");
    await row(page, id).waitFor();
    await control("/scenario", { route: "/update_message", method: "POST", status: 500, body: { error: "boom" }, times: 1 });
    const result = await page.evaluate((m) => window.__corvelTest.send.editMessage(m, "after the edit", null, "c_hq_general"), id);
    assert.equal(result.success, false);
    assert.equal(await row(page, id).innerText().then((s) => s.includes("before the edit")), true);
    assert.equal(await page.evaluate((m) => window.__corvelTest.send.editMessage(m, "after the edit", null, "c_hq_general").then((r) => r.success), id), true);
    await until("the edited text", async () => (await row(page, id).innerText()).includes("after the edit"));
  });

  it("delete asks first, comes back on a 500 with its notice, and goes for everyone once it works", async (t) => {
    await control("/reset", {});
    const { page } = await openAs(t);
    const alice = await openAs(t, ALICE);
    const [id] = await post("u_demo", "delete me");
    await row(page, id).waitFor();
    await row(alice.page, id).waitFor();

    await choose(page, id, "Delete Message");
    await page.getByText("Are you sure you want to delete this message? This action cannot be undone.").waitFor();
    await page.getByRole("button", { name: "Cancel" }).click();
    assert.equal(await row(page, id).count(), 1);
    assert.equal((await control("/requests?route=/delete_message")).length, 0);

    await control("/scenario", { route: "/delete_message", method: "POST", status: 500, body: { error: "boom" }, times: 1 });
    await choose(page, id, "Delete Message");
    await page.getByRole("button", { name: "Delete", exact: true }).click();
    await toast(page, "Couldn't delete message. Try again.");
    assert.equal(await row(page, id).count(), 1);

    await choose(page, id, "Delete Message");
    await page.getByRole("button", { name: "Delete", exact: true }).click();
    await until("gone here", async () => (await row(page, id).count()) === 0);
    await until("gone for alice", async () => (await row(alice.page, id).count()) === 0);
  });

  it("selection mode picks a Shift range and deletes it in bulk; Escape leaves", async (t) => {
    await control("/reset", {});
    const { page } = await openAs(t);
    const ids = await post("u_alice", "pick me", 4);
    for (const id of ids) await row(page, id).waitFor();
    const bar = page.locator(".selection-bar");

    await choose(page, ids[0], "Select Messages");
    await bar.getByText("Select messages").waitFor();
    // The first Escape closes the open menu; the mode stays.
    await menuOf(page, ids[1]);
    await page.keyboard.press("Escape");
    await until("the menu gone", async () => (await page.locator(".context-menu").count()) === 0);
    assert.equal(await bar.count(), 1);
    await page.keyboard.press("Escape");
    await until("the bar gone", async () => (await bar.count()) === 0);

    await choose(page, ids[0], "Select Messages");
    await row(page, ids[0]).click();
    await bar.getByText("1 selected").waitFor();
    await row(page, ids[2]).click({ modifiers: ["Shift"] });
    await bar.getByText("3 selected").waitFor();
    await bar.getByRole("button", { name: "Delete" }).click();
    await page.getByText("Delete 3 message(s)?").waitFor();
    await page.getByRole("dialog").getByRole("button", { name: "Delete", exact: true }).click();
    await toast(page, "Deleted 3 message(s)");
    await until("the three rows gone", async () => (await Promise.all(ids.slice(0, 3).map((id) => row(page, id).count()))).every((n) => n === 0));
    assert.equal(await row(page, ids[3]).count(), 1);
    assert.equal(await bar.count(), 0);
    const left = await control("/messages/model?channel=c_hq_general");
    assert.deepEqual(ids.map((id) => left.ids.includes(id)), [false, false, false, true]);
  });

  it("the menu offers its entries in order and copies the message's link", async (t) => {
    await control("/reset", {});
    const { page, context } = await openAs(t);
    await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: rig.origin });
    const [own] = await post("u_demo", "link to me");
    const [theirs] = await post("u_alice", "not mine");
    await row(page, theirs).waitFor();
    // The owner of Demo HQ may manage messages and pin them.
    assert.deepEqual(await menuOf(page, own), ["Reply", "Copy Message", "Edit Message", "Pin Message", "Save Message", "Copy Message Link", "Mark as Unread", "Forward Message", "Select Messages", "Delete Message"]);
    await page.keyboard.press("Escape");
    // Only others' messages can be reported.
    assert.deepEqual(await menuOf(page, theirs), ["Reply", "Copy Message", "Pin Message", "Save Message", "Copy Message Link", "Mark as Unread", "Forward Message", "Report Message", "Select Messages", "Delete Message"]);
    await page.keyboard.press("Escape");

    await choose(page, own, "Copy Message Link");
    await toast(page, "Link copied");
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `${URLS.rest}/servers/s_hq/channels/c_hq_general?msg=${own}`);
  });
});
