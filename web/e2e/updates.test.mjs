// The update indicator, the About page and the platform's roll-out announcements in
// Chromium against the test platform, with the bridge stub standing in for the host updater.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { bridgeOf, control, DEMO_ACCOUNT, frames, navigateInPage, setUpRig, signIn, toastShown, until, URLS } from "./harness.mjs";

const rig = setUpRig({ platform: true });
const status = (over) => ({ state: "ready", version: "1.8.0", notes: null, progress: null, needsAdmin: false, manualOnly: false, error: null, ...over });

/** Host answers set before the page loads: the first status and the os add-on. */
function hostAnswers() {
  return (arg) => {
    const h = window.__bridgeHandlers;
    h["get_update_status"] = () => arg.first;
    h["install_update_now"] = () => Promise.reject(arg.install);
    h["plugin:os|platform"] = () => "linux";
    h["plugin:os|version"] = () => "6.1.0";
    h["plugin:os|arch"] = () => "x86_64";
  };
}

async function open(t, { desktop = true, first = status({ state: "current", version: null }), install = "No update has been downloaded yet.", path } = {}) {
  await control("/reset", {});
  const opened = await rig.open(t, { desktop });
  if (desktop) await opened.context.addInitScript(hostAnswers({}), { first, install });
  await opened.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: rig.origin });
  const { page } = opened;
  if (desktop) {
    await page.goto(rig.origin);
    await signIn(page);
    if (path) await navigateInPage(page, path);
  } else {
    // The website signs in on its own page and comes back to the return address.
    await page.goto(`${rig.origin}/auth.html?__p=${encodeURIComponent(`/login?return_to=${encodeURIComponent(path ?? "/dashboard")}`)}`);
    await page.getByLabel("Email").fill(DEMO_ACCOUNT[0]);
    await page.getByLabel("Password", { exact: true }).fill(DEMO_ACCOUNT[1]);
    await page.getByRole("button", { name: "Sign in" }).click();
    await page.waitForURL((u) => !u.pathname.startsWith("/auth") && !u.pathname.startsWith("/login"));
    await page.waitForFunction(() => window.__corvelTest?.gateway?.state().connected);
  }
  await page.waitForFunction(() => {
    const el = document.getElementById("boot-splash");
    return !el || el.style.display === "none";
  });
  return { ...opened, bridge: bridgeOf(page) };
}

const indicator = (page) => page.locator(".title-strip .update-indicator");
const splashShown = (page) => page.evaluate(() => document.getElementById("boot-splash").style.display !== "none");

describe("update indicator", () => {
  it("appears once an update is ready, restarts into it, and a refused install comes back with the host's text", async (t) => {
    const { page, bridge } = await open(t);
    await until("the first status asked", async () => (await bridge.calls()).some((c) => c.command === "get_update_status"));
    assert.equal(await indicator(page).count(), 0, "no indicator while current");

    await bridge.deliver("update-status", status({ needsAdmin: true }));
    await until("the indicator", async () => (await indicator(page).count()) === 1);
    assert.equal(await indicator(page).getAttribute("aria-label"), "Restart to update to 1.8.0 (asks for permission)");
    assert.equal(await indicator(page).innerText(), "Update ready · Restart");

    await indicator(page).click();
    await toastShown(page, "Couldn't install the update: No update has been downloaded yet.");
    assert.ok((await bridge.calls()).some((c) => c.command === "install_update_now"));
    await until("the indicator usable again", async () => (await indicator(page).isEnabled()) && (await indicator(page).innerText()) === "Update ready · Restart");

    await bridge.deliver("update-status", status({ state: "installing" }));
    await until("the busy indicator", async () => (await indicator(page).innerText()) === "Restarting…" && (await indicator(page).isDisabled()));
    await bridge.deliver("update-status", status({ manualOnly: true }));
    await until("no indicator for a manual-only copy", async () => (await indicator(page).count()) === 0);
  });
});

describe("About", () => {
  it("shows version, build and system, copies them, and follows the updater's states", async (t) => {
    const { page, bridge } = await open(t, { path: "/settings?tab=about" });
    const panel = page.locator(".about-panel");
    await until("the system rows", async () => (await panel.locator(".about-fact").count()) === 4);
    assert.deepEqual(await panel.locator(".about-fact dt").allInnerTexts(), ["Version", "Build", "System", "Architecture"]);
    assert.deepEqual(await panel.locator(".about-fact dd").allInnerTexts(), ["1.7.21", "Desktop", "linux 6.1.0", "x86_64"]);
    await page.getByRole("button", { name: "Copy version info" }).click();
    await toastShown(page, "Copied");
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), "Corvel 1.7.21 · Desktop · linux 6.1.0 (x86_64)");
    assert.equal(await panel.locator(".about-status").innerText(), "You're on the latest version.");

    await bridge.deliver("update-status", status({ state: "downloading", progress: 0.5 }));
    await until("the progress line", async () => (await panel.locator(".about-status").innerText()) === "Downloading 1.8.0… 50%");
    assert.ok(await page.getByRole("button", { name: "Check for updates" }).isDisabled());

    await bridge.deliver("update-status", status({ manualOnly: true, notes: "Faster start\nFewer crashes" }));
    await until("the offer", async () => (await panel.getByText("Version 1.8.0 is available").count()) === 1);
    assert.equal(await panel.locator(".about-notes").innerText(), "Faster start\nFewer crashes");
    assert.equal(await panel.getByText("This copy of Corvel wasn't installed with our installer, so it can't update itself.").count(), 1);
    await bridge.clearCalls();
    await page.getByRole("button", { name: "Go to downloads" }).click();
    await until("the download page opened", async () => (await bridge.calls()).some((c) => c.command === "plugin:shell|open" && c.args.path === `${URLS.rest}/download`));

    await bridge.deliver("update-status", status({ state: "error", error: "HTTP 503 from the update server" }));
    await until("the error", async () => (await panel.locator(".about-status").innerText()) === "Couldn't check right now.");
    assert.equal(await panel.locator(".about-error").innerText(), "HTTP 503 from the update server");
    await bridge.clearCalls();
    await page.getByRole("button", { name: "Check for updates" }).click();
    await until("the check", async () => (await bridge.calls()).some((c) => c.command === "check_for_update_now"));
  });

  it("on the website: a Web build without system rows or updates", async (t) => {
    const { page } = await open(t, { desktop: false, path: "/settings?tab=about" });
    const panel = page.locator(".about-panel");
    await panel.waitFor();
    assert.deepEqual(await panel.locator(".about-fact dd").allInnerTexts(), ["1.7.21", "Web"]);
    assert.equal(await panel.getByText("Updates").count(), 0);
    await page.getByRole("button", { name: "Copy version info" }).click();
    await toastShown(page, "Copied");
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), "Corvel 1.7.21 · Web");
  });
});

describe("roll-out announcements", () => {
  it("on the desktop: the overlay shows and hides, another platform's start is ignored, a new version asks the host to check", async (t) => {
    const { page, bridge } = await open(t);
    const emit = (event, payload) => control("/gateway/emit", { to: "u_demo", event, payload });
    await page.evaluate(() => window.__corvelTest.gateway.watch("app:update_started"));
    await emit("app:update_started", { platform: "web", message: "ignored" });
    await until("the start routed", () => page.evaluate(() => window.__corvelTest.gateway.seen().some((s) => s.event === "app:update_started")));
    await frames(page);
    assert.equal(await splashShown(page), false, "a start for the website leaves the desktop alone");
    await emit("app:update_started", { message: "Back in a minute" });
    await until("the overlay", () => splashShown(page));
    assert.equal(await page.locator("#boot-splash .boot-status").textContent(), "Updating Corvel");
    assert.equal(await page.locator("#boot-splash .boot-note").textContent(), "Back in a minute");
    await emit("app:update_stopped", {});
    await until("the overlay gone", async () => !(await splashShown(page)), 10_000);

    await bridge.clearCalls();
    await emit("app:update_started", {});
    await until("the overlay again", () => splashShown(page));
    await emit("app:update_completed", { latestVersion: "1.7.3" });
    await until("the host asked to check", async () => (await bridge.calls()).some((c) => c.command === "check_for_update_now"));
    await until("the overlay gone after completion", async () => !(await splashShown(page)), 10_000);
  });

  it("on the website: a completion after a start reloads the page under the overlay", async (t) => {
    const { page } = await open(t, { desktop: false });
    await page.evaluate(() => (window.__beforeReload = true));
    const emit = (event, payload) => control("/gateway/emit", { to: "u_demo", event, payload });
    await emit("app:update_completed", { latestVersion: "1.7.21" });
    await emit("app:update_started", { platform: "web", message: "Shipping" });
    await until("the overlay", () => splashShown(page));
    await emit("app:update_completed", { latestVersion: "1.8.0" });
    await until("the reload", () => page.evaluate(() => window.__beforeReload !== true).catch(() => false), 10_000);
  });
});
