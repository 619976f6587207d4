// Emoji, stickers and GIFs in Chromium against the test platform: custom emoji of a server the
// user is not in drawn through the lookup, GIF and sticker picks as the composer sends them
// (the tabs are mounted on a test page until the picker holds them), and personal emoji per account.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { URLS, control, navigateInPage, openSignedIn, setUpRig, signIn, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });

const SERVER = "s_hq";
const CHANNEL = "c_hq_general";
const ALICE = ["alice@example.com", "correct-horse-9", ""];
const TABS = `/__test/expressions/${SERVER}/${CHANNEL}`;

const sends = async () => (await control("/requests?route=/send_message")).filter((r) => r.method === "POST").map((r) => r.body);

describe("custom emoji in messages", () => {
  it("shows a token from a server the user is not in through the lookup; an unknown id stays :name:", async (t) => {
    const { page, errors } = await openSignedIn(rig, t, `/servers/${SERVER}/channels/${CHANNEL}`);
    const sent = await page.evaluate(
      ([ch, s]) => window.__corvelTest.send.sendMessage({ content: "far <:speedy:emspeed1> and <:ghost:emunknown1>", channelId: ch, serverId: s, isDirect: false, senderId: "u_demo", timestamp: new Date().toISOString() }),
      [CHANNEL, SERVER],
    );
    assert.equal(sent.success, true);
    const row = `.message-list-scroller [data-message-id="${sent.message.id}"]`;
    const image = await until("the emoji image drawn", () =>
      page.evaluate((sel) => {
        const img = document.querySelector(`${sel} img[data-emoji-id="emspeed1"]`);
        return img && img.complete && img.naturalWidth > 0 ? { src: img.getAttribute("src"), alt: img.alt } : null;
      }, row),
    );
    assert.deepEqual(image, { src: `${URLS.rest}/expr-media/emoji-32.png`, alt: ":speedy:" });
    assert.equal(await page.locator(`${row} .markup-emoji-missing`).textContent(), ":ghost:");
    const asked = (await control("/requests?route=/api/emojis/resolve")).flatMap((r) => r.query.ids.split(","));
    assert.deepEqual(asked.filter((id) => id === "emspeed1" || id === "emunknown1").sort(), ["emspeed1", "emunknown1"]);
    assert.deepEqual(errors, []);
  });
});

describe("the GIF and sticker tabs", () => {
  it("send a chosen GIF as its URL without the query, paging a search with pos", async (t) => {
    const { page, errors } = await openSignedIn(rig, t, `/servers/${SERVER}/channels/${CHANNEL}`);
    await navigateInPage(page, TABS);
    const gif = page.locator('[data-test-tab="gif"]');
    await gif.locator("[data-gif-id]").first().waitFor();
    assert.equal(await gif.locator("[data-gif-id]").count(), 30);
    assert.equal(await gif.locator(".gif-tab-term").count(), 8);
    await gif.getByText("Server GIFs").waitFor();
    await gif.getByText("This server doesn't have any GIFs yet").waitFor();

    // "a" finds 42 of the library's GIFs: pages of 20, the next one each time the list is scrolled near its end.
    await gif.getByPlaceholder("Search GIFs").fill("a");
    await gif.getByText("Tenor Results", { exact: true }).waitFor();
    for (const [n, what] of [[20, "the first page"], [40, "the second page"], [42, "the last page"]]) {
      await until(what, async () => (await gif.locator("[data-gif-id]").count()) === n);
      await gif.locator(".expression-tab-scroll").evaluate((el) => el.scrollTo(0, el.scrollHeight));
    }
    const searches = (await control("/requests?route=/api/tenor/search")).map((r) => [r.query.q, r.query.pos ?? null, r.query.limit]);
    assert.deepEqual(searches, [["a", null, "20"], ["a", "20", "20"], ["a", "40", "20"]]);

    await gif.getByPlaceholder("Search GIFs").fill("zebra");
    await gif.getByText('No GIFs found for "zebra"').waitFor();

    await gif.getByPlaceholder("Search GIFs").fill("cat");
    await gif.locator('[data-gif-id="gif1"]').click();
    const body = await until("the GIF sent", async () => (await sends()).find((b) => b.content?.includes("spin.gif")));
    assert.equal(body.content, `${URLS.rest}/expr-media/spin.gif`);
    await until("the share registered", async () => (await control("/expressions/shares")).some((s) => s.id === "gif1" && s.q === "cat"));
    assert.deepEqual(errors, []);
  });

  it("send a GIPHY sticker as externalStickers and a server sticker by id", async (t) => {
    const { page, errors } = await openSignedIn(rig, t, `/servers/${SERVER}/channels/${CHANNEL}`);
    await navigateInPage(page, TABS);
    const tab = page.locator('[data-test-tab="sticker"]');
    await tab.locator('[data-sticker-id="sthq1"]').waitFor();
    await tab.locator('[data-sticker-id="giphy3"]').click();
    const external = await until("the GIPHY sticker sent", async () => (await sends()).find((b) => b.externalStickers));
    assert.deepEqual([external.content, external.externalStickers], ["", [{ id: "giphy3", name: "A dance sticker", url: `${URLS.rest}/expr-media/sticker-3.png` }]]);
    assert.equal(external.stickerIds, undefined);

    await tab.locator('[data-sticker-id="sthq1"]').first().click();
    const own = await until("the server sticker sent", async () => (await sends()).find((b) => b.stickerIds));
    assert.deepEqual([own.content, own.stickerIds, own.externalStickers], ["", ["sthq1"], undefined]);
    // Picked once, it leads the frequently used ones.
    await tab.getByText("Frequently Used").waitFor();

    await tab.getByPlaceholder("Search stickers").fill("trophy");
    await tab.getByText("GIPHY Stickers", { exact: true }).waitFor();
    await until("the local search", async () => (await tab.locator('.expression-tab-section[aria-label="Server Stickers"] [data-sticker-id]').count()) === 1);
    await tab.getByPlaceholder("Search stickers").fill("qqq");
    await tab.getByText('No server stickers matching "qqq"').waitFor();
    await tab.getByText('No GIPHY stickers found for "qqq"').waitFor();
    assert.deepEqual(errors, []);
  });
});

describe("personal emoji", () => {
  const listed = (page) => page.locator('[data-test-tab="personal"] .personal-emoji-row').evaluateAll((rows) => rows.map((r) => r.dataset.emojiId));

  it("after signing out and in as another user, Your emoji shows that user's own", async (t) => {
    const { page, errors } = await openSignedIn(rig, t, `/servers/${SERVER}/channels/${CHANNEL}`);
    await navigateInPage(page, TABS);
    await until("the demo account's emoji", async () => (await listed(page)).length === 2);
    assert.deepEqual(await listed(page), ["pedemo1", "pedemo2"]);

    await page.evaluate(() => window.__corvelTest.session.logout());
    await page.evaluate(() => window.__corvelTest.servers.store.setState({ readStatesHydrated: false }));
    await signIn(page, ALICE);
    await navigateInPage(page, TABS);
    await until("Alice's emoji", async () => JSON.stringify(await listed(page)) === JSON.stringify(["pealice1"]));
    assert.deepEqual(await page.evaluate(() => window.__corvelTest.expressions.personal().list.map((e) => e.name)), ["alice_star"]);
    assert.deepEqual(errors, []);
  });

  it("adds a GIF as it is and refuses a still image over 256 KiB before sending it", async (t) => {
    const { page, errors } = await openSignedIn(rig, t, `/servers/${SERVER}/channels/${CHANNEL}`);
    await navigateInPage(page, TABS);
    const box = page.locator('[data-test-tab="personal"]');
    await until("the list", async () => (await listed(page)).length === 2);
    const chooser = box.getByLabel("Choose an image");
    await chooser.setInputFiles({ name: "big.png", mimeType: "image/png", buffer: Buffer.alloc(300 * 1024) });
    await box.getByText("A still emoji has to be under 256KB.").waitFor();
    const gif = Buffer.from(await (await fetch(`${URLS.rest}/expr-media/tiny.gif`)).arrayBuffer());
    await chooser.setInputFiles({ name: "party time.gif", mimeType: "image/gif", buffer: gif });
    assert.equal(await box.getByLabel("Name").inputValue(), "party_time");
    await box.getByRole("button", { name: "Add emoji" }).click();
    await box.getByText(":party_time: is yours.").waitFor();
    assert.equal((await listed(page)).length, 3);
    const posts = (await control("/requests?route=/api/users/@me/emojis")).filter((r) => r.method === "POST");
    assert.equal(posts.length, 1);
    assert.deepEqual(errors, []);
  });

  it("says so when the platform does not offer them, and asks once", async (t) => {
    await control("/reset", {});
    await control("/expressions/personal-unavailable", { on: true });
    const { page } = await rig.open(t);
    await page.goto(rig.origin);
    await signIn(page);
    await navigateInPage(page, TABS);
    await page.getByText("Personal emoji aren’t available on this server yet.").waitFor();
    await page.evaluate(() => window.__corvelTest.expressions.loadPersonalEmoji());
    assert.equal((await control("/requests?route=/api/users/@me/emojis")).length, 1);
  });
});
