// The voice overlay page in Chromium, with the bridge stub standing in for the host.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { bridgeOf, nothingWithin, pauseClock, setUpRig, until } from "./harness.mjs";

const rig = setUpRig();

const asOverlay = () => {
  window.__CORVEL_HOST__ = { ...window.__CORVEL_HOST__, label: "overlay" };
};

async function overlayPage(t, opts = {}) {
  const { page, errors } = await rig.open(t, { init: asOverlay, ...opts });
  await page.goto(`${rig.origin}/src/overlay/overlay.html`);
  if (opts.desktop !== false) await page.waitForFunction(() => window.__bridgeCalls.some((c) => c.args?.event === "overlay://ready"));
  return { page, errors, ...bridgeOf(page) };
}

const rows = (page) =>
  page.$$eval(".overlay-row", (els) =>
    els.map((el) => ({
      name: el.querySelector(".overlay-name").textContent,
      initials: el.querySelector(".overlay-avatar span")?.textContent ?? null,
      img: el.querySelector(".overlay-avatar img")?.getAttribute("src") ?? null,
      speaking: el.classList.contains("speaking"),
      icons: [...el.querySelectorAll(".overlay-status-icon")].map((i) => i.getAttribute("title")),
    })),
  );

const CALL = {
  isInCall: true,
  channelName: "Raid night",
  participants: [
    { identity: "u1", userName: "Ann Lee", avatarUrl: "/images/icon.png", isMuted: true },
    { userId: "u2", name: "bob" },
    { id: "u3-key" },
  ],
};

describe("voice overlay page", () => {
  it("listens to its four events in order, then says it is ready; draws nothing outside a call", async (t) => {
    const { page, calls, deliver } = await overlayPage(t);
    const seen = (await calls()).map((c) => c.args?.event);
    assert.deepEqual(seen, ["overlay://call-state", "overlay://state-update", "overlay://media-state", "overlay://set-position", "overlay://ready"]);
    assert.equal((await calls()).at(-1).command, "plugin:event|emit");
    assert.equal(await page.locator(".overlay-viewport").count(), 0);
    await deliver("overlay://call-state", { isInCall: true, participants: [] });
    await deliver("overlay://call-state", { isInCall: false, participants: CALL.participants });
    assert.equal(await page.locator(".overlay-viewport").count(), 0);
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains("dark")), false);
    assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), "rgba(0, 0, 0, 0)");
  });

  it("draws emoji in a name as the picker's pictures and the media states as SVG icons in the text colour", async (t) => {
    const { page, deliver } = await overlayPage(t);
    await deliver("overlay://call-state", { isInCall: true, participants: [{ identity: "u9", userName: "Zed 🎮🇫🇷", isMuted: true, isDeafened: true }] });
    const name = page.locator(".overlay-row .overlay-name");
    await name.locator(".emoji").nth(1).waitFor();
    assert.equal(await name.textContent(), "Zed 🎮🇫🇷");
    assert.deepEqual(await name.locator(".emoji").evaluateAll((els) => els.map((e) => e.dataset.emoji)), ["1f3ae", "1f1eb-1f1f7"]);
    const icons = await page.locator(".overlay-status-icon").evaluateAll((els) =>
      els.map((e) => [e.getAttribute("aria-label"), e.querySelector("svg")?.getAttribute("stroke") ?? null, Math.round(e.querySelector("svg")?.getBoundingClientRect().width ?? 0)]),
    );
    assert.deepEqual(icons, [
      ["Muted", "currentColor", 14],
      ["Deafened", "currentColor", 14],
    ]);
  });

  it("draws one row per participant with name, avatar or initials, speaking and media state", async (t) => {
    const { page, deliver } = await overlayPage(t);
    await deliver("overlay://call-state", CALL);
    await page.locator(".overlay-row").nth(2).waitFor();
    assert.equal(await page.locator(".overlay-channel").textContent(), "Raid night");
    assert.deepEqual(await rows(page), [
      { name: "Ann Lee", initials: null, img: "/images/icon.png", speaking: false, icons: ["Muted"] },
      { name: "bob", initials: "B", img: null, speaking: false, icons: [] },
      { name: "u3-key", initials: "U", img: null, speaking: false, icons: [] },
    ]);

    await deliver("overlay://state-update", { activeSpeakers: ["u2"], activeSpeakerNames: ["Ann Lee"], dominantSpeaker: "u2" });
    await deliver("overlay://media-state", { identity: "u1", isMuted: false, isCameraOn: true });
    await deliver("overlay://media-state", { identity: "u3-key", isDeafened: true, isScreenSharing: true, isMuted: true });
    await page.waitForFunction(() => document.querySelectorAll(".overlay-status-icon").length === 4);
    const drawn = await rows(page);
    assert.deepEqual(drawn.map((r) => [r.speaking, r.icons]), [
      [true, ["Camera on"]],
      [true, []],
      [false, ["Muted", "Deafened", "Sharing screen"]],
    ]);
    const ring = await page.locator(".overlay-row.speaking .overlay-avatar").first().evaluate((el) => getComputedStyle(el).outlineStyle);
    assert.equal(ring, "solid");
    assert.equal(await page.locator(".overlay-row:not(.speaking) .overlay-avatar").evaluate((el) => getComputedStyle(el).outlineStyle), "none");

    // A payload without a channel name keeps it; an empty one falls back to the default title.
    await deliver("overlay://call-state", { participants: CALL.participants.slice(0, 1) });
    await page.waitForFunction(() => document.querySelectorAll(".overlay-row").length === 1);
    assert.equal(await page.locator(".overlay-channel").textContent(), "Raid night");
    await deliver("overlay://call-state", { channelName: "" });
    await page.getByText("Voice Channel").waitFor();
  });

  it("the end of a call drops the media overrides, so the next call shows no stale icons", async (t) => {
    const { page, deliver } = await overlayPage(t);
    await deliver("overlay://call-state", { isInCall: true, participants: [{ identity: "u1", userName: "Ann" }] });
    await deliver("overlay://media-state", { identity: "u1", isMuted: true });
    await page.locator('.overlay-status-icon[title="Muted"]').waitFor();
    await deliver("overlay://call-state", { isInCall: false, participants: [], channelName: "", callType: "" });
    await page.locator(".overlay-viewport").waitFor({ state: "detached" });
    await deliver("overlay://call-state", { isInCall: true, participants: [{ identity: "u1", userName: "Ann" }] });
    await page.locator(".overlay-row").waitFor();
    assert.deepEqual((await rows(page))[0].icons, []);
  });

  it("aligns the list to the announced corner and re-anchors the window there", async (t) => {
    const { page, deliver, calls, clearCalls } = await overlayPage(t);
    await deliver("overlay://call-state", CALL);
    await page.locator(".overlay-row").first().waitFor();
    const viewportClass = () => page.locator(".overlay-viewport").getAttribute("class");
    assert.equal(await viewportClass(), "overlay-viewport pos-top-right");
    // The window is re-anchored a moment after its first sizing, and again if that sizing is
    // followed by another: those calls are not the ones looked for, and their count is the page's
    // own, so they are let pass in real time.
    await nothingWithin(400);
    await clearCalls();
    await deliver("overlay://set-position", "bottom-left");
    await page.waitForFunction(() => window.__bridgeCalls.some((c) => c.command === "position_overlay"));
    assert.equal(await viewportClass(), "overlay-viewport pos-bottom-left");
    assert.deepEqual((await calls()).filter((c) => c.command === "position_overlay"), [{ command: "position_overlay", args: { position: "bottom-left" } }]);
    const box = await page.locator(".overlay-container").boundingBox();
    const view = page.viewportSize();
    assert.ok(box.x < 10 && view.height - (box.y + box.height) < 10, `container at the bottom-left: ${JSON.stringify(box)}`);
    await deliver("overlay://set-position", "center");
    await page.waitForFunction(() => document.querySelector(".overlay-viewport").className === "overlay-viewport");
  });

  it("sizes its window to the list within 480 × 520, grows at once, shrinks late, re-anchors after", async (t) => {
    const { page, deliver, calls, clearCalls } = await overlayPage(t);
    const sizes = async () => (await calls()).filter((c) => c.command === "plugin:window|set_size").map((c) => c.args.value);
    const many = Array.from({ length: 30 }, (_, i) => ({ identity: `p${i}`, userName: `Player number ${i} with a rather long display name` }));
    await deliver("overlay://call-state", { isInCall: true, participants: many, channelName: "Big room" });
    await page.waitForFunction(() => window.__bridgeCalls.some((c) => c.command === "plugin:window|set_size"));
    const [first] = await sizes();
    assert.equal(first.type, "Logical");
    const box = await page.locator(".overlay-container").evaluate((el) => ({ w: el.clientWidth, h: el.clientHeight }));
    assert.ok(first.width <= 480 && first.height <= 520, JSON.stringify(first));
    assert.equal(first.width, Math.min(Math.ceil(box.w) + 12, 480));
    assert.equal(first.height, Math.min(Math.ceil(box.h) + 12, 520));
    assert.ok(box.w <= 360 && box.h <= 36 + 320 + 12, `container capped: ${JSON.stringify(box)}`);
    await page.waitForFunction(() => window.__bridgeCalls.some((c) => c.command === "position_overlay"));

    await clearCalls();
    // The shrink's wait, timed on the page's clock stopped from before the list changes.
    await pauseClock(page);
    await deliver("overlay://call-state", { participants: many.slice(0, 1).map((p) => ({ ...p, userName: "Al" })) });
    await until("one row", () => page.evaluate(() => document.querySelectorAll(".overlay-row").length === 1));
    await page.clock.runFor(250);
    assert.deepEqual(await sizes(), [], "a shrink waits");
    await page.clock.runFor(100);
    await until("the shrink", async () => (await sizes()).length > 0);
    await page.clock.resume();
    const [small] = await sizes();
    assert.ok(small.width >= 212 && small.width < first.width && small.height < first.height, JSON.stringify(small));
    await page.waitForFunction(() => window.__bridgeCalls.some((c) => c.command === "position_overlay"));
    const anchored = (await calls()).filter((c) => c.command === "position_overlay");
    assert.deepEqual(anchored, [{ command: "position_overlay", args: { position: "top-right" } }]);
  });

  it("a failed resize is logged", async (t) => {
    const init = () => {
      window.__CORVEL_HOST__ = { ...window.__CORVEL_HOST__, label: "overlay" };
      window.__bridgeHandlers["plugin:window|set_size"] = () => {
        throw "Command plugin:window|set_size not allowed by ACL";
      };
    };
    const { page, deliver } = await overlayPage(t, { init });
    const logged = new Promise((ok) => page.on("console", (m) => m.text().includes("Window resize error:") && ok(m.text())));
    await deliver("overlay://call-state", CALL);
    assert.match(await logged, /\[OverlayApp\] Window resize error: Command plugin:window\|set_size not allowed by ACL/);
  });

  it("title bar: pin toggles always-on-top, close hides, a press elsewhere drags", async (t) => {
    const { page, deliver, calls, clearCalls } = await overlayPage(t);
    await deliver("overlay://call-state", CALL);
    await page.locator(".overlay-row").first().waitFor();
    await clearCalls();
    const pin = page.getByRole("button", { name: "Unpin from top" });
    assert.equal(await pin.getAttribute("title"), "Unpin from top");
    await pin.click();
    await page.getByRole("button", { name: "Pin on top" }).click();
    await page.getByRole("button", { name: "Unpin from top" }).waitFor();
    await page.getByRole("button", { name: "Hide overlay" }).click();
    await page.locator(".overlay-channel").click();
    const made = (await calls()).filter((c) => c.command.startsWith("plugin:window|"));
    assert.deepEqual(made, [
      { command: "plugin:window|set_always_on_top", args: { value: false } },
      { command: "plugin:window|set_always_on_top", args: { value: true } },
      { command: "plugin:window|hide", args: {} },
      { command: "plugin:window|start_dragging", args: {} },
    ]);
  });

  it("outside the desktop shell the page stays empty", async (t) => {
    const { page, errors } = await overlayPage(t, { desktop: false, init: undefined });
    await page.waitForLoadState("load");
    // Room for a late render that should not come.
    await nothingWithin(300);
    assert.equal(await page.locator("#root").innerHTML(), "");
    assert.deepEqual(errors, []);
  });
});
