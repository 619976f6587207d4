// The expression picker in Chromium against the test platform: opened from the composer it
// puts emoji into the box at the caret (in the chosen skin tone), closes on Escape and outside
// presses, stays with its conversation, and the reaction picker reacts with its pick.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { control, navigateInPage, openSignedIn, setUpRig, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });
const GENERAL = "/servers/s_hq/channels/c_hq_general";

const box = (page) => page.locator(".chat-input textarea");
const picker = (page) => page.locator(".expression-picker");
const emojiButton = (page) => page.getByRole("button", { name: "Select emoji" });

async function search(page, scope, text) {
  const field = page.locator(`${scope} .emoji-panel__search`);
  await field.fill(text);
}

describe("emoji picker", () => {
  it("puts a picked emoji into the box at the caret, in the chosen tone, and draws from the atlases", async (t) => {
    const { page } = await openSignedIn(rig, t, GENERAL);
    await box(page).click();
    await page.keyboard.type("hot  take");
    await box(page).evaluate((b) => b.setSelectionRange(4, 4));
    await emojiButton(page).click();
    await picker(page).waitFor();
    assert.deepEqual(await picker(page).getByRole("tab").allInnerTexts(), ["Emoji", "GIFs", "Stickers"]);
    // The standard sections come from the data set, drawn from the sprite sheet.
    await page.locator(".emoji-panel__header", { hasText: "Smileys & People" }).waitFor();
    await until("the atlas image", async () =>
      page.evaluate(() => performance.getEntriesByType("resource").some((e) => /\/emoji-atlas(@2x)?\.png$/.test(e.name))),
    );
    const sprite = await page.locator('.emoji-panel__item[data-emoji-key="1f600"] .emoji-sprite').evaluate((el) => getComputedStyle(el).backgroundImage);
    assert.match(sprite, /emoji-atlas/);

    await search(page, ".expression-picker", "fire");
    // The server's own :hq_fire: comes before the standard emoji.
    assert.equal(await page.locator(".expression-picker .emoji-panel__item").first().getAttribute("aria-label"), ":hq_fire:");
    const first = page.locator('.expression-picker .emoji-panel__item[aria-label=":fire:"]');
    // While searching, Left and Right stay with the field until an arrow picked a row.
    const selected = page.locator(".expression-picker .emoji-panel__item--selected");
    await page.keyboard.press("ArrowRight");
    assert.equal(await selected.count(), 0);
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowRight");
    assert.equal(await selected.getAttribute("aria-label"), await page.locator(".expression-picker .emoji-panel__item").nth(1).getAttribute("aria-label"));
    await page.keyboard.press("ArrowLeft");
    assert.equal(await selected.getAttribute("aria-label"), ":hq_fire:");
    await first.click();
    assert.equal(await box(page).inputValue(), "hot 🔥 take");
    // Still open on a pointer device; a second pick goes where the caret now is.
    await page.locator(".emoji-panel__tone").click();
    await page.getByRole("menuitemradio", { name: "Tone 3" }).click();
    await search(page, ".expression-picker", "thumbsup");
    await page.keyboard.press("Enter");
    assert.equal(await box(page).inputValue(), "hot 🔥👍🏽 take");
    assert.equal(await page.evaluate(() => localStorage.getItem("corvel_emoji_tone")), "3");

    await page.keyboard.press("Escape");
    await until("the picker closed on Escape", async () => (await picker(page).count()) === 0);
  });

  it("closes on an outside press but not on its own buttons, and stays with its conversation", async (t) => {
    const { page } = await openSignedIn(rig, t, GENERAL);
    await emojiButton(page).click();
    await picker(page).waitFor();
    // The GIF button switches the tab instead of closing; the emoji button toggles it shut.
    await page.getByRole("button", { name: "Open GIF picker" }).click();
    assert.equal(await picker(page).getByRole("tab", { selected: true }).innerText(), "GIFs");
    await emojiButton(page).click();
    assert.equal(await picker(page).getByRole("tab", { selected: true }).innerText(), "Emoji");
    await emojiButton(page).click();
    await until("closed by its own button", async () => (await picker(page).count()) === 0);

    await emojiButton(page).click();
    await picker(page).waitFor();
    await page.locator(".message-list-scroller").click({ position: { x: 20, y: 20 } });
    await until("closed by a press outside", async () => (await picker(page).count()) === 0);

    await emojiButton(page).click();
    await picker(page).waitFor();
    await navigateInPage(page, "/servers/s_hq/channels/c_hq_games");
    await page.waitForSelector('.message-list[data-conversation="c_hq_games"]');
    assert.equal(await picker(page).count(), 0);
    await navigateInPage(page, GENERAL);
    await page.waitForSelector('.message-list[data-conversation="c_hq_general"]');
    await picker(page).waitFor();
  });

  it("reacts with the emoji picked from Add Reaction", async (t) => {
    const { page } = await openSignedIn(rig, t, GENERAL);
    const { messages } = await control("/messages/post", { from: "u_cara", channelId: "c_hq_general", content: "react to me", count: 1 });
    const id = messages[0].id;
    const row = page.locator(`.message-row[data-message-id="${id}"]`);
    await row.waitFor();
    await row.hover();
    await row.getByRole("button", { name: "Add Reaction" }).click();
    const reactions = page.locator(".reaction-picker");
    await reactions.waitFor();
    await search(page, ".reaction-picker", "tada");
    await page.locator('.reaction-picker .emoji-panel__item[aria-label=":tada:"]').click();
    await until("the reaction request", async () =>
      (await control("/requests?route=/message_react")).some((r) => r.method === "POST" && r.body.messageId === id && r.body.reactionType === "🎉"),
    );
    await row.locator('.message-reaction[data-reaction="🎉"]').waitFor();
    assert.equal(await reactions.count(), 0);
  });
});
