// The settings screen in Chromium against the test platform: DMs & Calls, the desktop
// switches and the overlay corner with the bridge stub as the host, and the time format.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { bridgeOf, control, frames, navigateInPage, setUpRig, signIn, toastShown, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });
const PREFS = "/api/notifications/preferences";

/** Signed in as the demo account with `path` open; `init` runs before the page (bridge handlers). */
async function openAt(t, path, { init, scenario } = {}) {
  await control("/reset", {});
  if (scenario) await control("/scenario", scenario);
  const opened = await rig.open(t, { init });
  const { page } = opened;
  await page.goto(rig.origin);
  await signIn(page);
  await navigateInPage(page, path);
  await page.waitForFunction(() => {
    const el = document.getElementById("boot-splash");
    return !el || el.style.display === "none";
  });
  await page.waitForSelector(".settings-pane-body [data-settings-tab]");
  return { ...opened, ...bridgeOf(page) };
}

const stored = () => control("/notifications/preferences", { userId: "u_demo" });
const puts = async () => (await control(`/requests?route=${encodeURIComponent(PREFS)}`)).filter((r) => r.method === "PUT").map((r) => r.body);

describe("DMs & Calls", () => {
  it("saves one key at a time, with both selects held while saving", async (t) => {
    const { page } = await openAt(t, "/settings?tab=dms");
    const dms = page.getByRole("combobox", { name: "Who can send you direct messages" });
    const calls = page.getByRole("combobox", { name: "Incoming DM Calls" });
    await until("the loaded values", async () => (await dms.inputValue()) === "friends_only" && (await calls.inputValue()) === "friends_only");
    assert.equal(await page.getByTestId("dm-privacy-explanation").innerText(), "Only people on your friends list can send you direct messages.");

    await control("/scenario", { route: PREFS, method: "PUT", delayMs: 700, times: 1 });
    await dms.selectOption("everyone");
    assert.equal(await page.getByTestId("dm-privacy-explanation").innerText(), "Anyone can send you a direct message, even if you don't share a server.");
    assert.ok((await dms.isDisabled()) && (await calls.isDisabled()), "both selects are held while saving");
    await until("the save", async () => !(await dms.isDisabled()) && !(await calls.isDisabled()));
    await calls.selectOption("nobody");
    await until("the second save", async () => (await stored()).callPermission === "nobody");
    assert.deepEqual(await puts(), [{ dmPrivacy: "everyone" }, { callPermission: "nobody" }]);
    assert.equal((await stored()).dmPrivacy, "everyone");

    // Back again: the stored values load.
    await navigateInPage(page, "/dashboard");
    await navigateInPage(page, "/settings?tab=dms");
    await until("the stored values", async () => (await page.getByRole("combobox", { name: "Who can send you direct messages" }).inputValue()) === "everyone");
  });

  it("a failed save puts the old value back and says so; a failed load says so", async (t) => {
    const { page } = await openAt(t, "/settings?tab=dms");
    const dms = page.getByRole("combobox", { name: "Who can send you direct messages" });
    await until("the loaded value", async () => (await dms.inputValue()) === "friends_only");
    await control("/scenario", { route: PREFS, method: "PUT", status: 400, body: { success: false, message: "no" }, times: 1 });
    await dms.selectOption("server_members");
    await toastShown(page, "Failed to update preference");
    await until("the old value back", async () => (await dms.inputValue()) === "friends_only");
    assert.equal((await stored()).dmPrivacy, "friends_only");

    await control("/scenario", { route: PREFS, method: "GET", status: 400, body: { success: false }, times: 1 });
    await page.getByRole("button", { name: "Themes" }).click();
    await page.getByRole("button", { name: "DMs & Calls" }).click();
    await toastShown(page, "Failed to load notification preferences");
  });
});

const TRAY_REASON = "No system tray was found, so the window can't be hidden to it.";

// Bridge answers set before the page starts: the mount queries read them.
function desktopHost() {
  const h = window.__bridgeHandlers;
  h.get_autostart_enabled = () => false;
  h.get_start_minimized = () => Promise.reject("no config directory");
  h.get_close_to_tray = () => false;
  h.set_close_to_tray = () => Promise.reject("Couldn't create the tray icon: no tray");
  h.set_start_minimized = () => null;
  // Held until the test lets it go.
  h.set_autostart_enabled = () => new Promise((resolve) => (window.__releaseAutostart = () => resolve(null)));
}

describe("Desktop Settings", () => {
  it("switches change through the host; a refused one stays off; only Launch on Startup waits", async (t) => {
    const { page, calls } = await openAt(t, "/settings?tab=desktop", { init: desktopHost });
    const sw = (name) => page.getByRole("switch", { name });
    const on = async (name) => (await sw(name).getAttribute("aria-checked")) === "true";
    // Activity detection's poll and the title strip's update indicator ask the host on every page; these are the tab's own queries.
    const own = (c) => /^(get|set)_/.test(c.command) && !["get_running_games", "get_spotify_track", "get_update_status"].includes(c.command);
    await until("the mount queries", async () => (await calls()).filter((c) => own(c) && c.command.startsWith("get_")).length === 3);
    assert.deepEqual(
      (await calls()).filter(own).map((c) => c.command).sort(),
      ["get_autostart_enabled", "get_close_to_tray", "get_start_minimized"],
    );
    assert.equal(await on("Start Minimized"), false, "a refused query leaves its switch off");
    assert.equal(await on("Game Activity"), true);

    await sw("Close Button Minimizes to Tray").click();
    await until("the tray call", async () => (await calls()).some((c) => c.command === "set_close_to_tray"));
    assert.deepEqual((await calls()).find((c) => c.command === "set_close_to_tray").args, { enabled: true });
    // The host refuses at once; its answer is drawn by the next frames.
    await frames(page);
    assert.equal(await on("Close Button Minimizes to Tray"), false);
    assert.equal(await page.locator("[data-sonner-toast]").count(), 0, "failures are silent");
    assert.equal(await page.getByRole("alert").textContent(), TRAY_REASON, "a tray that cannot be made is told under its switch");

    await sw("Launch on Startup").click();
    await until("busy", () => sw("Launch on Startup").isDisabled());
    assert.equal(await sw("Start Minimized").isDisabled(), false);
    assert.equal(await sw("Close Button Minimizes to Tray").isDisabled(), false);
    await sw("Start Minimized").click();
    await until("start minimized on", () => on("Start Minimized"));
    assert.equal(await on("Launch on Startup"), false);
    await page.evaluate(() => window.__releaseAutostart());
    await until("autostart on and free", async () => (await on("Launch on Startup")) && !(await sw("Launch on Startup").isDisabled()));
    const sets = (await calls()).filter((c) => c.command.startsWith("set_"));
    assert.deepEqual(
      sets.map((c) => [c.command, c.args]),
      [
        ["set_close_to_tray", { enabled: true }],
        ["set_autostart_enabled", { enabled: true }],
        ["set_start_minimized", { enabled: true }],
      ],
    );
  });

  it("the reason under close-to-tray shows only for a tray failure and goes once the switch turns", async (t) => {
    const { page } = await openAt(t, "/settings?tab=desktop", {
      init: () => {
        const h = window.__bridgeHandlers;
        for (const c of ["get_autostart_enabled", "get_start_minimized", "get_close_to_tray"]) h[c] = () => false;
        h.set_close_to_tray = () => Promise.reject(window.__trayAnswer);
      },
    });
    const sw = page.getByRole("switch", { name: "Close Button Minimizes to Tray" });
    const reason = page.locator(".settings-row", { has: sw }).getByRole("alert");
    await until("the switch drawn", async () => (await sw.getAttribute("aria-checked")) === "false");
    const answer = (v) => page.evaluate((a) => (window.__trayAnswer = a), v);
    const cases = [
      { refusal: "invalid args `enabled` for command `set_close_to_tray`: expected a boolean", shown: false },
      { refusal: "Couldn't create the tray icon: no status-notifier tray on the session bus", shown: true },
      { refusal: "Couldn't create the tray icon: Failed to load ayatana-appindicator3 or appindicator3 dynamic library", shown: true },
    ];
    for (const c of cases) {
      await answer(c.refusal);
      await sw.click();
      await frames(page);
      assert.equal(await sw.getAttribute("aria-checked"), "false", c.refusal);
      assert.equal(await reason.count(), c.shown ? 1 : 0, c.refusal);
      if (c.shown) assert.equal(await reason.textContent(), TRAY_REASON);
    }
    await page.evaluate(() => (window.__bridgeHandlers.set_close_to_tray = () => null));
    await sw.click();
    await until("the switch on", async () => (await sw.getAttribute("aria-checked")) === "true");
    assert.equal(await reason.count(), 0, "a tray that now works takes the reason away");
  });

  it("Game Activity starts off when detection was turned off, and turns at once", async (t) => {
    const { page } = await openAt(t, "/settings?tab=desktop", { init: () => localStorage.setItem("corvel-game-detection", "false") });
    const sw = page.getByRole("switch", { name: "Game Activity" });
    assert.equal(await sw.getAttribute("aria-checked"), "false");
    await sw.click();
    assert.equal(await sw.getAttribute("aria-checked"), "true");
  });
});

describe("Overlay", () => {
  it("a corner is stored and sent with show_overlay at once; arrows cycle; off hides the overlay", async (t) => {
    const { page, calls, clearCalls } = await openAt(t, "/settings?tab=overlay", { init: () => localStorage.setItem("corvel-overlay-position", "center") });
    const radio = (name) => page.getByRole("radio", { name });
    assert.equal(await radio("Top Left").getAttribute("aria-checked"), "true", "an unknown corner shows the first");
    await clearCalls();
    await radio("Bottom Left").click();
    const shows = async () => (await calls()).filter((c) => c.command === "show_overlay").map((c) => c.args.position);
    await until("show_overlay", async () => (await shows()).length === 1);
    assert.deepEqual(await shows(), ["bottom-left"]);
    assert.equal(await page.evaluate(() => localStorage.getItem("corvel-overlay-position")), "bottom-left");

    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    await until("two more corners", async () => (await shows()).length === 3);
    assert.deepEqual(await shows(), ["bottom-left", "bottom-right", "top-left"]);
    assert.equal(await radio("Top Left").evaluate((el) => el === document.activeElement), true);

    await page.getByRole("switch", { name: "Enable Overlay" }).click();
    await until("hide_overlay", async () => (await calls()).some((c) => c.command === "hide_overlay"));
    assert.equal(await page.evaluate(() => localStorage.getItem("corvel-overlay-enabled")), "false");
    assert.equal(await page.getByRole("radiogroup").count(), 0, "the corners go with the switch");
  });
});

describe("Timezone", () => {
  it("12 Hour shows its example and is kept", async (t) => {
    const { page } = await openAt(t, "/settings?tab=timezone");
    const example = page.getByTestId("time-format-example");
    assert.equal(await example.innerText(), "Uses your browser's locale setting");
    await page.getByRole("combobox", { name: "Time Format" }).selectOption("12h");
    assert.equal(await example.innerText(), "Example: 2:30 PM");
    assert.equal(await page.evaluate(() => localStorage.getItem("corvel-time-format")), "12h");
    await page.getByRole("combobox", { name: "Time Format" }).selectOption("24h");
    assert.equal(await example.innerText(), "Example: 14:30");
  });
});
