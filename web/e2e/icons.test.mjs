// Interface icons and emoji pictures in Chromium against the test platform: the toolbars draw
// SVG icons that keep their names, and emoji in messages are the picker's pictures that still
// select and copy as their characters.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { control, inkLayout, messageRow, navigateInPage, openSignedIn, setUpRig } from "./harness.mjs";

const rig = setUpRig({ platform: true });
const GENERAL = "/servers/s_hq/channels/c_hq_general";
const SYMBOL = /[\p{Extended_Pictographic}\u2190-\u2bff]/u;

/** Each button under `selector`: its name, whether an SVG icon in currentColor draws it, and any symbol left in its text. */
const buttonsOf = (page, selector) =>
  page.locator(selector).evaluateAll(
    (els, symbol) =>
      els.map((b) => ({
        name: b.getAttribute("aria-label"),
        icon: !!b.querySelector('svg.lucide[stroke="currentColor"]'),
        symbol: new RegExp(symbol, "u").test(b.textContent),
      })),
    SYMBOL.source,
  );

describe("icons and emoji pictures", () => {
  it("the channel header, formatting bar, composer, hover bar and user panel draw SVG icons under their names", async (t) => {
    const { page } = await openSignedIn(rig, t, GENERAL);
    const last = page.locator(".message-list .message-row[data-message-id]").last();
    await last.hover();
    await page.locator(".message-hover-bar").waitFor();
    const bars = [
      ["channel header", ".channel-header-tools button[aria-label]", ["Mute Channel"]],
      ["formatting bar", ".chat-input__toolbar button", ["Bold", "Italic", "Underline", "Strikethrough", "Spoiler", "Code", "Quote", "Link"]],
      ["composer", ".chat-input__row button[aria-label]:not([data-expression-button=gif])", ["Upload and more", "Open sticker picker", "Select emoji", "Send"]],
      ["hover bar", ".message-hover-bar button[aria-label]", ["Add Reaction", "Reply", "More"]],
    ];
    const check = async (bar, selector, names) => {
      const buttons = await buttonsOf(page, selector);
      for (const name of names) assert.ok(buttons.some((b) => b.name === name), `${bar}: no button named ${name} in ${JSON.stringify(buttons)}`);
      for (const b of buttons) assert.deepEqual(b, { name: b.name, icon: true, symbol: false }, `${bar}: ${b.name}`);
    };
    for (const [bar, selector, names] of bars) await check(bar, selector, names);
    // The quick reactions are emoji pictures, not icons.
    assert.deepEqual(await page.locator(".message-hover-bar [data-quick-reaction] .emoji").evaluateAll((els) => els.map((e) => e.dataset.emoji)), ["2764-fe0f", "1f602"]);
    // Every channel row shows its type's icon and no character for it.
    const rows = await page.locator(".channel-row .channel-row-icon").evaluateAll((els) => els.map((e) => [e.querySelector("svg[data-channel-icon]")?.dataset.channelIcon ?? null, e.textContent]));
    assert.ok(rows.length > 0);
    for (const [kind, text] of rows) assert.ok(kind && text === "", `a channel row icon ${kind} ${text}`);
    assert.ok(rows.some(([kind]) => kind === "text"));
    // The picker's rail names each section and draws it as an icon, a server's as its initial.
    await page.getByRole("button", { name: "Select emoji" }).click();
    await page.locator(".emoji-panel__rail button").nth(3).waitFor();
    const rail = await page.locator(".emoji-panel__rail button").evaluateAll((els) => els.map((b) => [b.getAttribute("aria-label"), b.querySelector("svg.lucide") ? "icon" : b.textContent]));
    assert.deepEqual(rail.slice(-8).map(([, face]) => face), Array(8).fill("icon"));
    for (const [name, face] of rail) assert.ok(name && (face === "icon" || /^\S$/u.test(face)), `rail ${name}: ${face}`);
    await page.keyboard.press("Escape");
    // The user panel sits in the home sidebar.
    await navigateInPage(page, "/dashboard");
    await page.locator(".user-panel-buttons").waitFor();
    await check("user panel", ".user-panel-buttons button", ["Mute", "Deafen", "Theme", "User Settings"]);
  });

  it("emoji in a message are pictures of the line's size that select and copy as their characters", async (t) => {
    const { page } = await openSignedIn(rig, t, GENERAL);
    const { messages } = await control("/messages/post", { from: "u_alice", channelId: "c_hq_general", content: "gg 👍🏽 wp :joy:" });
    const row = messageRow(page, messages[0].id);
    await row.locator(".message-text .emoji").nth(1).waitFor();
    const drawn = await row.locator(".message-text .emoji").evaluateAll((els) =>
      els.map((e) => {
        const style = getComputedStyle(e);
        const box = e.getBoundingClientRect();
        const line = parseFloat(getComputedStyle(e.closest(".message-text")).fontSize);
        return { key: e.dataset.emoji, text: e.textContent, atlas: /emoji-atlas(-tones)?\.png/.exec(style.backgroundImage)?.[0], square: Math.round(box.width) === Math.round(box.height), ofLine: Math.round(box.width / line * 100) };
      }),
    );
    assert.deepEqual(drawn, [
      { key: "1f44d", text: "👍🏽", atlas: "emoji-atlas-tones.png", square: true, ofLine: 138 },
      { key: "1f602", text: "😂", atlas: "emoji-atlas.png", square: true, ofLine: 138 },
    ]);
    const copied = await row.locator(".message-text").evaluate((el) => {
      const range = document.createRange();
      range.selectNodeContents(el);
      const sel = getSelection();
      sel.removeAllRanges();
      sel.addRange(range);
      return sel.toString();
    });
    assert.equal(copied, "gg 👍🏽 wp 😂");
  });

  it("the composer keeps the characters and draws each emoji over the field's own layout of it", async (t) => {
    const { page } = await openSignedIn(rig, t, GENERAL);
    const box = page.locator(".chat-input textarea");
    const typed = "hi 😀 there 👍🏽 and 🤷‍♂️ ok";
    await box.fill(typed);
    await page.locator(".emoji-ink-emoji").nth(2).waitFor();
    assert.equal(await box.inputValue(), typed);
    // Where the field puts each emoji (measured in its own font) is where the layer draws it.
    const laid = await inkLayout(page, ".chat-input textarea");
    assert.deepEqual(laid, {
      emojiAdvance: 125,
      out: [
        { key: "1f600", offBy: 0, ofLine: 125 },
        { key: "1f44d", offBy: 0, ofLine: 125 },
        { key: "1f937-200d-2642-fe0f", offBy: 0, ofLine: 125 },
      ],
    });
    // Text without emoji needs no layer.
    await box.fill("plain words");
    await page.locator(".chat-input .emoji-ink").waitFor({ state: "detached" });
  });

  it("the status dialog's emoji field draws the emoji it holds as a picture at the start of its text", async (t) => {
    const { page } = await openSignedIn(rig, t, GENERAL);
    await navigateInPage(page, "/dashboard");
    await page.locator(".user-panel-card").click();
    await page.getByRole("menuitem", { name: "Set Custom Status" }).click();
    const field = page.getByRole("textbox", { name: "Emoji" });
    await field.fill("🔥");
    const picture = page.locator('.emoji-ink-emoji[data-emoji="1f525"] .emoji');
    await picture.waitFor();
    assert.equal(await field.inputValue(), "🔥");
    const at = await page.evaluate(() => {
      const box = document.querySelector(".set-status-emoji").getBoundingClientRect();
      const pic = document.querySelector(".emoji-ink-emoji .emoji").getBoundingClientRect();
      return Math.abs(pic.top + pic.height / 2 - (box.top + box.height / 2)) <= 1;
    });
    assert.deepEqual({ ...(await inkLayout(page, ".set-status-emoji")), centred: at }, { emojiAdvance: 125, out: [{ key: "1f525", offBy: 0, ofLine: 125 }], centred: true });
  });
});
