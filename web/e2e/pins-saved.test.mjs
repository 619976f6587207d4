// Pins and saved messages in Chromium against the test platform: a pin the server fails is
// taken back, another account's pin reaches the open channel, and saved messages lead back
// to their channel or conversation.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { URLS, control, navigateInPage, openSignedIn, setUpRig, signIn, until } from "./harness.mjs";
import { chooseInMenu as choose, openConversationAs, messageRow as row, openMessageMenu as menuOf, toastShown as toast } from "./harness.mjs";

const rig = setUpRig({ platform: true });
const ALICE = ["alice@example.com", "correct-horse-9", ""];
const GENERAL = "/servers/s_hq/channels/c_hq_general";

const openAs = (t, account, path = GENERAL) => openConversationAs(rig, t, account, path);

async function post(from, content) {
  const r = await control("/messages/post", { from, channelId: "c_hq_general", content });
  return r.messages[0].id;
}

const pinsOf = (page) => page.evaluate(() => window.__corvelTest.pins.channel("c_hq_general"));
const loadPins = (page) => page.evaluate(() => window.__corvelTest.pins.fetchPins("c_hq_general"));
const marked = (page, id) => row(page, id).evaluate((el) => el.classList.contains("message-pinned"));
const stored = async () => (await control("/pins/model?channel=c_hq_general")).pins.map((p) => p.messageId);
const highlighted = (page) => page.evaluate(() => document.querySelector(".message-list-scroller")?.dataset.highlightedId ?? null);
const address = (page) => page.evaluate(() => location.pathname + location.search);

describe("pins", () => {
  it("a pin the server fails shows at once, is taken back and says so", async (t) => {
    const { page } = await openSignedIn(rig, t, GENERAL);
    await loadPins(page);
    const id = await post("u_alice", "pin me if you can");
    await row(page, id).waitFor();
    // The owner may pin; pinning comes just before saving.
    const entries = await menuOf(page, id);
    assert.deepEqual(entries.slice(entries.indexOf("Pin Message"), entries.indexOf("Pin Message") + 3), ["Pin Message", "Save Message", "Copy Message Link"]);
    await control("/pins/fail", { times: 1, status: 500, delayMs: 800 });
    await page.locator(".context-menu [role=menuitem]", { hasText: "Pin Message" }).click();
    await until("the row marked while the request runs", () => marked(page, id));
    await toast(page, "Pin failed");
    assert.match(await page.locator("[data-sonner-toast]", { hasText: "Pin failed" }).first().innerText(), /Couldn't update pin\. Try again\./);
    await until("the mark taken back", async () => !(await marked(page, id)));
    assert.equal((await pinsOf(page)).pinnedMessageIds.includes(id), false);
    assert.equal((await stored()).includes(id), false);
    assert.ok((await menuOf(page, id)).includes("Pin Message"));
  });

  it("a pin made in another account's window reaches this one's pins, and so does the unpin", async (t) => {
    const demo = await openSignedIn(rig, t, GENERAL);
    await loadPins(demo.page);
    assert.deepEqual((await pinsOf(demo.page)).pins.map((p) => p.messageId), ["g_0120", "g_0042", "m_1"]);
    const alice = await openAs(t, ALICE);
    const id = await post("u_cara", "worth pinning");
    await row(alice.page, id).waitFor();
    await choose(alice.page, id, "Pin Message");
    await until("alice's pin at the front of demo's list", async () => {
      const c = await pinsOf(demo.page);
      return c.pins[0]?.messageId === id && c.pins[0].pinnedBy === "u_alice" && c.pinnedMessageIds.includes(id);
    });
    await until("demo's row marked", () => marked(demo.page, id));
    // The channel gets its line about it.
    await demo.page.locator(".system-row", { hasText: "Alice pinned a message to this channel." }).waitFor();
    assert.ok((await menuOf(alice.page, id)).includes("Unpin Message"));
    await alice.page.keyboard.press("Escape");

    await choose(alice.page, id, "Unpin Message");
    await until("the pin gone from demo's list", async () => !(await pinsOf(demo.page)).pinnedMessageIds.includes(id));
    await until("demo's mark gone", async () => !(await marked(demo.page, id)));
    assert.deepEqual(await stored(), ["g_0120", "g_0042", "m_1"]);
  });
});

describe("saved messages", () => {
  it("a saved message's jump opens it highlighted in its channel, and a saved direct message in its conversation", async (t) => {
    await control("/reset", {});
    const { page } = await rig.open(t);
    await page.goto(rig.origin);
    await signIn(page);
    await navigateInPage(page, "/saved-messages");
    await page.locator(".saved-entry").first().waitFor();
    assert.equal(await page.locator(".saved-title").innerText(), "Saved messages");
    assert.equal(await page.locator(".saved-subtitle").innerText(), "Messages you bookmarked, newest first.");
    assert.equal(await page.locator(".saved-count").innerText(), "4 saved");
    assert.deepEqual(await page.locator(".saved-entry").evaluateAll((els) => els.map((e) => e.dataset.savedId)), ["g_0200", "m_1", "d_1", "m_5"]);
    // Three days and a month ago, whatever the hour.
    assert.equal(await page.locator('[data-saved-group="week"] [data-saved-id="d_1"]').count(), 1);
    assert.equal(await page.locator('[data-saved-group="older"] .saved-group-title').textContent(), "Older");
    assert.equal(await page.locator(".saved-end").innerText(), "That's everything you've saved.");

    // The channel and conversation pages take the jump out of their address once it is done.
    for (const [id, path] of [
      ["g_0200", "/servers/s_hq/channels/c_hq_general"],
      ["d_1", "/dm/u_alice"],
    ]) {
      await navigateInPage(page, "/saved-messages");
      await page.locator(`[data-saved-id="${id}"] button`, { hasText: "Jump to message" }).click();
      await until(`${id} open and highlighted`, async () => (await address(page)) === path && (await highlighted(page)) === id, 10_000);
      assert.ok(await row(page, id).isVisible());
    }
  });

  it("Save Message from the menu puts the message first on the page, and Remove from saved takes it off", async (t) => {
    const { page } = await openSignedIn(rig, t, GENERAL);
    const id = await post("u_alice", "keep this one");
    await row(page, id).waitFor();
    await choose(page, id, "Save Message");
    await until("saved", () => page.evaluate((m) => window.__corvelTest.saved.isSaved(m), id));
    assert.ok((await menuOf(page, id)).includes("Unsave Message"));
    await page.keyboard.press("Escape");
    const sent = (await control("/requests?route=/api/users/saved-messages")).filter((r) => r.method === "POST").map(({ body: { authorAvatar: _a, ...b } }) => b);
    assert.deepEqual(sent, [{ messageId: id, channelId: "c_hq_general", serverId: "s_hq", content: "keep this one", authorId: "u_alice", authorName: "Alice" }]);

    await navigateInPage(page, "/saved-messages");
    const first = page.locator(".saved-entry").first();
    await until("the new one first", async () => (await first.getAttribute("data-saved-id")) === id);
    assert.equal(await page.locator(".saved-count").innerText(), "5 saved");
    assert.match(await first.innerText(), /Alice[\s\S]*keep this one/);
    await first.locator("button", { hasText: "Remove from saved" }).click();
    await until("gone from the page", async () => (await page.locator(`[data-saved-id="${id}"]`).count()) === 0);
    assert.equal(await page.locator(".saved-count").innerText(), "4 saved");
    const left = await page.evaluate((u) => window.__corvelTest.session.apiFetch(u), `${URLS.rest}/api/users/saved-messages`);
    assert.deepEqual(left.value.savedMessages.map((m) => m.messageId), ["g_0200", "m_1", "d_1", "m_5"]);
  });

  it("further pages load as the list is scrolled to its end, and the end says so", async (t) => {
    await control("/reset", {});
    const { page } = await rig.open(t);
    await page.goto(rig.origin);
    await signIn(page);
    // Sixty more bookmarks from #archive: 64 in all, two pages.
    const ids = Array.from({ length: 60 }, (_, i) => `a_${String(i).padStart(5, "0")}`);
    const saved = await page.evaluate(
      ([url, list]) => Promise.all(list.map((messageId) => window.__corvelTest.session.apiFetch(url, { method: "POST", body: { messageId } }).then((r) => r.ok))),
      [`${URLS.rest}/api/users/saved-messages`, ids],
    );
    assert.ok(saved.every(Boolean));
    // The session's first page may predate them: start over once it is in.
    await until("the session's first page", () => page.evaluate(() => window.__corvelTest.saved.state().loaded));
    await page.evaluate(() => window.__corvelTest.saved.fetchSaved(true));
    await navigateInPage(page, "/saved-messages");
    const entries = page.locator(".saved-entry");
    await until("the first page", async () => (await entries.count()) >= 50);
    const end = page.locator(".saved-end");
    await until("the second page after scrolling down", async () => {
      await end.scrollIntoViewIfNeeded();
      return (await entries.count()) === 64;
    });
    await until("the end", async () => (await end.innerText()) === "That's everything you've saved.");
    const pages = (await control("/requests?route=/api/users/saved-messages")).filter((r) => r.method === "GET").map((r) => r.query);
    assert.deepEqual(pages.filter((q) => q.before).map((q) => q.limit), ["50"]);
    assert.ok(pages.every((q) => q.limit === "50"));
    const shown = await entries.evaluateAll((els) => els.map((e) => e.dataset.savedId));
    assert.equal(new Set(shown).size, 64);
  });
});
