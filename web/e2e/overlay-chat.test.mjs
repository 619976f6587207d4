// The chat overlay page in Chromium, with the bridge stub standing in for the host and feed.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { bridgeOf, frames, inkLayout, setUpRig } from "./harness.mjs";

const rig = setUpRig();

async function chatPage(t) {
  const { page, errors } = await rig.open(t, {
    init: () => {
      window.__CORVEL_HOST__ = { ...window.__CORVEL_HOST__, label: "chat-overlay" };
    },
  });
  await page.setViewportSize({ width: 400, height: 560 });
  await page.goto(`${rig.origin}/src/overlay/chat/chat.html`);
  await page.waitForFunction(() => window.__bridgeCalls.some((c) => c.args?.event === "chatov://hello"));
  const bridge = bridgeOf(page);
  const emitted = async () => (await bridge.calls()).filter((c) => c.command === "plugin:event|emit").map((c) => [c.args.event, c.args.payload]);
  return { page, errors, ...bridge, emitted };
}

const PNG = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=";
const dm = (i, extra = {}) => ({ target: { kind: "dm", userId: `u${i}` }, name: `Friend ${i}`, avatarUrl: null, unread: 0, mentions: 0, ...extra });
const LIST = {
  dms: [
    dm(1, { name: "ann", sub: "see you at eight", unread: 2 }),
    dm(2, { unread: 150, mentions: 3 }),
    dm(3, { name: "", avatarUrl: PNG }),
    ...Array.from({ length: 37 }, (_, i) => dm(i + 4)),
  ],
  servers: [
    { id: "s1", name: "Guild", iconUrl: null, unread: 4, mentions: 120 },
    { id: "s2", name: "Quiet", iconUrl: null, unread: 0, mentions: 0 },
  ],
};
const ANN = { kind: "dm", userId: "u1" };
const t0 = Date.parse("2026-03-01T12:00:00Z");
const at = (min) => new Date(t0 + min * 60_000).toISOString();
const msg = (id, authorName, min, segments, extra = {}) => ({ id, authorName, avatarUrl: null, mine: false, createdAt: at(min), segments, ...extra });
const THREAD = {
  key: "dm:u1",
  title: "ann",
  sub: "@ann",
  loading: false,
  canSend: true,
  messages: [
    msg("m1", "ann", 0, [{ t: "text", v: "hi " }, { t: "mention", v: "@someone" }]),
    msg("m2", "ann", 4, [{ t: "emoji", v: "wave", url: PNG }]),
    msg("m3", "ann", 10, [], { extra: "2 attachments" }),
    msg("m4", "me", 11, [{ t: "text", v: "<b>not bold</b>" }], { mine: true, extra: "a link", status: "failed" }),
    msg("m5", "me", 11, [{ t: "text", v: "on its way" }], { mine: true, status: "sending" }),
  ],
};

/** The chat page with the conversation with ann open; `box` is its composer. */
async function annOpen(t) {
  const opened = await chatPage(t);
  await opened.deliver("chatov://list", LIST);
  await opened.page.getByRole("button", { name: /ann/ }).click();
  await opened.deliver("chatov://thread", THREAD);
  return { ...opened, box: opened.page.getByRole("textbox", { name: "Message ann" }) };
}

describe("chat overlay page", () => {
  it("listens to list, thread and shown, then says hello; draws the lists with badges", async (t) => {
    const { page, calls, deliver } = await chatPage(t);
    const order = (await calls()).map((c) => [c.command, c.args?.event]);
    assert.deepEqual(order, [
      ["plugin:event|listen", "chatov://list"],
      ["plugin:event|listen", "chatov://thread"],
      ["plugin:event|listen", "chatov://shown"],
      ["plugin:event|emit", "chatov://hello"],
    ]);
    await page.getByText("No conversations yet.").waitFor();
    await page.getByRole("tab", { name: "Servers" }).click();
    await page.getByText("You're not in any servers yet.").waitFor();
    await page.getByRole("tab", { name: "Direct messages" }).click();
    assert.match(await page.locator(".chatov-hint").textContent(), /^Shift \+ ` shows and hides this over your game\.$/);

    await deliver("chatov://list", LIST);
    await page.getByText("Friend 2", { exact: true }).waitFor();
    assert.equal(await page.locator(".chatov-list .chatov-row").count(), 25);
    const tabs = await page.getByRole("tab").allTextContents();
    assert.deepEqual(tabs, ["Direct messages2", "Servers99+"]);
    assert.equal(await page.getByRole("tab", { name: /Direct messages/ }).getAttribute("aria-selected"), "true");
    const first = page.locator(".chatov-row").nth(0);
    assert.deepEqual(
      await first.evaluate((el) => [el.querySelector(".chatov-avatar").textContent, el.querySelector(".chatov-row-sub").textContent, el.querySelector(".chatov-badge").textContent, getComputedStyle(el.querySelector(".chatov-row-name")).fontWeight]),
      ["A", "see you at eight", "2", "700"],
    );
    assert.equal(await page.locator(".chatov-row").nth(1).locator(".chatov-badge").textContent(), "3", "mentions before unread");
    assert.equal(await page.locator(".chatov-row").nth(2).locator("img.chatov-avatar").count(), 1);
    assert.equal(await page.locator(".chatov-row").nth(3).locator(".chatov-avatar").textContent(), "F");
    assert.equal(await page.locator(".chatov-row").nth(3).locator(".chatov-badge").count(), 0);
  });

  it("expanding a server asks for its channels once; channels show mentions only", async (t) => {
    const { page, deliver, emitted, clearCalls } = await chatPage(t);
    await deliver("chatov://list", LIST);
    await page.getByRole("tab", { name: /Servers/ }).click();
    const guild = page.getByRole("button", { name: /Guild/ });
    assert.equal(await guild.locator(".chatov-badge").textContent(), "99+");
    assert.equal(await page.getByRole("button", { name: /Quiet/ }).locator(".chatov-badge").count(), 0);
    await clearCalls();
    await guild.click();
    await page.getByText("Loading channels…").waitFor();
    assert.equal(await guild.getAttribute("aria-expanded"), "true");
    await deliver("chatov://list", { ...LIST, servers: [{ ...LIST.servers[0], channels: [] }, LIST.servers[1]] });
    await page.getByText("No text channels.").waitFor();
    const channel = (id, name, unread, mentions) => ({ target: { kind: "channel", serverId: "s1", channelId: id }, name, avatarUrl: null, unread, mentions });
    await deliver("chatov://list", { ...LIST, servers: [{ ...LIST.servers[0], channels: [channel("c1", "general", 5, 0), channel("c2", "raids", 1, 2)] }, LIST.servers[1]] });
    await page.getByText("general").waitFor();
    assert.deepEqual(await page.locator(".chatov-channel .chatov-badge").allTextContents(), ["2"]);
    await guild.click();
    assert.equal(await page.getByText("general").count(), 0);
    assert.deepEqual(await emitted(), [["chatov://expand", { serverId: "s1" }]], "collapsing emits nothing");
  });

  it("opens a conversation, ignores stale threads, groups and draws messages", async (t) => {
    const { page, deliver, emitted, clearCalls } = await chatPage(t);
    await deliver("chatov://list", LIST);
    await clearCalls();
    await page.getByRole("button", { name: /ann/ }).click();
    await page.getByText("Loading…").waitFor();
    assert.deepEqual(await emitted(), [["chatov://open", { target: ANN }]]);
    await deliver("chatov://thread", { ...THREAD, key: "dm:u2", title: "Friend 2" });
    await frames(page);
    assert.equal(await page.getByText("Friend 2", { exact: true }).count(), 0, "a push for another conversation is ignored");
    await deliver("chatov://thread", THREAD);
    await page.getByText("on its way").waitFor();
    assert.equal(await page.locator(".chatov-title").textContent(), "ann");
    assert.equal(await page.locator(".chatov-sub").textContent(), "@ann");
    const drawn = await page.$$eval(".chatov-message", (els) =>
      els.map((el) => ({
        head: el.querySelector(".chatov-author")?.textContent ?? null,
        text: el.querySelector(".chatov-text").textContent,
        extraItalic: el.querySelector("em.chatov-extra") ? getComputedStyle(el.querySelector("em.chatov-extra")).fontStyle : null,
        emoji: [...el.querySelectorAll("img.chatov-emoji")].map((i) => [i.alt, i.title, i.getBoundingClientRect().width]),
        status: el.dataset.status ?? null,
      })),
    );
    assert.deepEqual(drawn, [
      { head: "ann", text: "hi @someone", extraItalic: null, emoji: [], status: null },
      { head: null, text: "", extraItalic: null, emoji: [[":wave:", ":wave:", 20]], status: null },
      { head: "ann", text: "2 attachments", extraItalic: "italic", emoji: [], status: null },
      { head: "me", text: "<b>not bold</b> · a linkNot sent", extraItalic: "italic", emoji: [], status: "failed" },
      { head: null, text: "on its way", extraItalic: null, emoji: [], status: "sending" },
    ]);
    assert.equal(await page.locator(".chatov-message b").count(), 0, "message text is never markup");
    assert.match(await page.locator(".chatov-mention").textContent(), /^@someone$/);
    await page.locator(".chatov-time").first().waitFor();
    assert.match(await page.locator(".chatov-time").first().textContent(), /\d:\d\d/);
  });

  it("a long thread sticks to its bottom; empty and loading threads say so", async (t) => {
    const { page, deliver } = await chatPage(t);
    await deliver("chatov://list", LIST);
    await page.getByRole("button", { name: /ann/ }).click();
    await deliver("chatov://thread", { ...THREAD, messages: [], loading: true });
    await page.locator(".chatov-messages").getByText("Loading…").waitFor();
    await deliver("chatov://thread", { ...THREAD, messages: [], loading: false });
    await page.getByText("No messages yet. Say hi.").waitFor();
    const long = Array.from({ length: 60 }, (_, i) => msg(`l${i}`, i % 2 ? "ann" : "me", i * 10, [{ t: "text", v: `line ${i}` }]));
    await deliver("chatov://thread", { ...THREAD, messages: long });
    await page.getByText("line 59").waitFor();
    const gap = () => page.locator(".chatov-messages").evaluate((el) => el.scrollHeight - el.scrollTop - el.clientHeight);
    assert.ok((await gap()) <= 1);
    await deliver("chatov://thread", { ...THREAD, messages: [...long, msg("l60", "ann", 700, [{ t: "text", v: "line 60" }])] });
    await page.getByText("line 60").waitFor();
    assert.ok((await gap()) <= 1, "follows new messages at the bottom");
    // The list learns of the user's scroll from its scroll event: let that run first.
    await page.locator(".chatov-messages").evaluate(
      (el) =>
        new Promise((done) => {
          el.addEventListener("scroll", () => requestAnimationFrame(() => done()), { once: true });
          el.scrollTop = 0;
        }),
    );
    await deliver("chatov://thread", { ...THREAD, messages: [...long, msg("l61", "me", 710, [{ t: "text", v: "line 61" }])] });
    await page.getByText("line 61").waitFor();
    assert.ok((await gap()) > 40, "stays where the user scrolled to");
  });

  it("Enter sends the trimmed text, blanks send nothing, Shift+Enter adds a line", async (t) => {
    const { page, deliver, emitted, clearCalls, box } = await annOpen(t);
    assert.equal(await box.getAttribute("placeholder"), "Message ann");
    await page.waitForFunction(() => document.activeElement?.tagName === "TEXTAREA", null, { timeout: 2000 });
    await clearCalls();
    await box.fill("   ");
    await box.press("Enter");
    await box.fill("  first line");
    await box.press("Shift+Enter");
    await box.type("second  ");
    assert.equal(await box.inputValue(), "  first line\nsecond  ");
    await box.press("Enter");
    assert.equal(await box.inputValue(), "");
    assert.deepEqual(await emitted(), [["chatov://send", { target: ANN, content: "first line\nsecond" }]]);

    await deliver("chatov://thread", { ...THREAD, canSend: false });
    await page.waitForFunction(() => document.querySelector("textarea").disabled);
  });

  it("the composer sends the emoji it holds as characters and shows them as the picker's pictures at their place in the text", async (t) => {
    const { page, emitted, clearCalls, box } = await annOpen(t);
    await clearCalls();
    await box.fill("gg 🔥");
    const picture = page.locator('.chatov-composer .emoji-ink-emoji[data-emoji="1f525"] .emoji');
    await picture.waitFor();
    assert.deepEqual(await inkLayout(page, ".chatov-composer textarea"), { emojiAdvance: 125, out: [{ key: "1f525", offBy: 0, ofLine: 125 }] });
    await box.press("Enter");
    assert.deepEqual(await emitted(), [["chatov://send", { target: ANN, content: "gg 🔥" }]]);
    await picture.waitFor({ state: "detached" });
  });

  it("keys and header buttons: Esc hides, Alt+Left and Back go back, Open in Corvel jumps, drag from the header", async (t) => {
    const { page, deliver, calls, emitted, clearCalls } = await chatPage(t);
    await deliver("chatov://list", LIST);
    await page.getByRole("button", { name: /ann/ }).click();
    await deliver("chatov://thread", THREAD);
    await page.getByText("on its way").waitFor();
    await clearCalls();
    await page.keyboard.press("Escape");
    await page.getByRole("button", { name: "Open in Corvel" }).click();
    await page.locator(".chatov-title").click();
    await page.keyboard.press("Alt+ArrowLeft");
    await page.getByText("Friend 2", { exact: true }).waitFor();
    await page.getByRole("button", { name: /ann/ }).click();
    await page.getByRole("button", { name: "Back" }).click();
    await page.getByRole("button", { name: "Close" }).click();
    assert.equal(await page.getByRole("button", { name: "Close" }).getAttribute("title"), "Close (Esc)");
    const seen = (await calls()).map((c) => (c.command === "plugin:event|emit" ? [c.args.event, c.args.payload] : [c.command]));
    assert.deepEqual(seen, [
      ["chat_overlay_hide"],
      ["chatov://jump", { target: ANN }],
      ["plugin:window|start_dragging"],
      ["chatov://close", null],
      ["chatov://open", { target: ANN }],
      ["chatov://close", null],
      ["chat_overlay_hide"],
    ]);
    assert.deepEqual(await emitted(), seen.filter((s) => s[0].startsWith("chatov://")));
  });

  it("shown focuses the composer of the open conversation", async (t) => {
    const { page, deliver } = await chatPage(t);
    await deliver("chatov://list", LIST);
    await page.getByRole("button", { name: /ann/ }).click();
    await deliver("chatov://thread", THREAD);
    await page.getByText("on its way").waitFor();
    await page.getByRole("button", { name: "Open in Corvel" }).focus();
    await deliver("chatov://shown", null);
    await page.waitForFunction(() => document.activeElement?.tagName === "TEXTAREA", null, { timeout: 2000 });
  });
});
