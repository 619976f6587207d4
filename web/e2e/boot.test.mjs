import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { control, setUpRig } from "./harness.mjs";

const rig = setUpRig({ platform: true });

const splashState = (page) =>
  page.evaluate(() => {
    const el = document.getElementById("boot-splash");
    return { shown: el.style.display !== "none", art: !!document.getElementById("boot-splash-art") };
  });

describe("main page boot", () => {
  it("shows the splash, mounts the root, then hides the splash", async (t) => {
    await control("/reset", {});
    const { page, errors } = await rig.open(t);
    await page.clock.install();
    await page.goto(`${rig.origin}/servers/abc`);
    assert.deepEqual(await splashState(page), { shown: true, art: true });
    await page.waitForSelector('[data-view="signed-out"]', { state: "attached" });
    assert.equal(await page.locator("html").getAttribute("lang"), "en");
    await page.clock.runFor(3000);
    assert.deepEqual(await splashState(page), { shown: false, art: false });
    assert.deepEqual(errors, []);
  });

  it("a render error under the root shows the boundary's screen", async (t) => {
    const { page } = await rig.open(t);
    await page.goto(rig.origin);
    await page.waitForSelector('[data-view="signed-out"]', { state: "attached" });
    await page.evaluate(() => window.__corvelTest.throwInRender());
    await page.getByRole("heading", { name: "Something went wrong" }).waitFor();
    await page.getByRole("button", { name: "Go Home" }).waitFor();
    assert.equal(await page.getByRole("button", { name: "Try Again" }).count(), 1);
  });

  it("a page without the root element shows the fatal screen in the body", async (t) => {
    const { page } = await rig.open(t, {
      init: () => document.addEventListener("readystatechange", () => document.getElementById("root")?.remove(), { once: true }),
    });
    await page.goto(rig.origin);
    const alert = page.getByRole("alert").filter({ hasText: "Corvel could not start" });
    await alert.waitFor();
    assert.match(await alert.innerText(), /Root element not found[\s\S]*Check the console for more details\./);
  });

  it("a stored zoom is applied through the web view, and the sign-in paths stay in the shell", async (t) => {
    const { page } = await rig.open(t, {
      init: () => localStorage.setItem("corvel_zoom_v1", "1.2"),
    });
    await page.goto(`${rig.origin}/login`);
    await page.waitForSelector('[data-view="signed-out"]', { state: "attached" });
    assert.equal(new URL(page.url()).pathname, "/login");
    const calls = await page.evaluate(() => window.__bridgeCalls);
    assert.deepEqual(calls.filter((c) => c.command.includes("zoom")), [
      { command: "plugin:webview|set_webview_zoom", args: { value: 1.25 } },
    ]);
  });

  it("outside the shell the sign-in paths hand over to the sign-in page", async (t) => {
    const { page } = await rig.open(t, { desktop: false });
    await page.goto(`${rig.origin}/invite/AbC?x=1#frag`);
    await page.waitForURL(/auth\.html/);
    const u = new URL(page.url());
    assert.equal(u.pathname, "/auth.html");
    assert.equal(u.searchParams.get("__p"), "/invite/AbC?x=1#frag");
  });
});
