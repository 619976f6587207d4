import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { setUpRig } from "./harness.mjs";

const rig = setUpRig();

async function openScreen(t, { reducedMotion = "no-preference" } = {}) {
  const { page, errors } = await rig.open(t);
  const requested = [];
  page.on("request", (r) => requested.push(new URL(r.url()).pathname));
  await page.emulateMedia({ reducedMotion });
  await page.goto(`${rig.origin}/updater.html`);
  return { page, errors, requested };
}

// What the host evaluates: the guard, then the hook with the text and P.
const push = (page, text, p) =>
  page.evaluate(`window.corvelUpdater && window.corvelUpdater({ text: ${JSON.stringify(text)}, progress: ${p} })`);

const screen = (page) =>
  page.evaluate(() => {
    const bar = document.getElementById("bar");
    const fill = document.getElementById("fill");
    return { text: document.getElementById("status").textContent, bar: bar.className, width: fill.style.width };
  });

describe("launch update screen", () => {
  it("starts self-contained with the wordmark and the checking text, the bar hidden", async (t) => {
    const { page, errors, requested } = await openScreen(t);
    assert.equal(await page.title(), "Corvel");
    assert.equal(await page.locator("html").getAttribute("lang"), "en");
    await page.getByRole("img", { name: "Corvel" }).waitFor();
    assert.deepEqual(await screen(page), { text: "Checking for updates…", bar: "bar", width: "" });
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById("bar")).opacity), "0");
    assert.deepEqual(requested, ["/updater.html"]);
    assert.deepEqual(await page.evaluate(() => window.__bridgeCalls), []);
    assert.deepEqual(errors, []);
  });

  it("follows the host's updates: text as plain text, the bar by progress", async (t) => {
    const { page, errors } = await openScreen(t);
    // Each step starts from the screen the previous one left.
    const steps = [
      ["Downloading update 1.2.0…", "null", { text: "Downloading update 1.2.0…", bar: "bar on busy", width: "" }],
      ["Downloading update 1.2.0… 1%", "0.015", { text: "Downloading update 1.2.0… 1%", bar: "bar on", width: "2%" }],
      ["", "0.500", { text: "Downloading update 1.2.0… 1%", bar: "bar on", width: "50%" }],
      ["", "null", { text: "Downloading update 1.2.0… 1%", bar: "bar on busy", width: "" }],
      ["<b>Installing…</b>", "7.000", { text: "<b>Installing…</b>", bar: "bar on", width: "100%" }],
      ["x", "-1.000", { text: "x", bar: "bar on", width: "0%" }],
      ["y", "undefined", { text: "y", bar: "bar", width: "0%" }],
    ];
    for (const [text, p, want] of steps) {
      await push(page, text, p);
      assert.deepEqual(await screen(page), want, `${JSON.stringify(text)}, ${p}`);
    }
    assert.equal(await page.locator("#status b").count(), 0);
    assert.deepEqual(errors, []);
  });

  it("slides a third-wide fill while the size is unknown; with reduced motion it stands full at half strength", async (t) => {
    const cases = [
      ["no-preference", { animation: "slide", share: 0.34, opacity: "1" }],
      ["reduce", { animation: "none", share: 1, opacity: "0.5" }],
    ];
    for (const [reducedMotion, want] of cases) {
      const { page } = await openScreen(t, { reducedMotion });
      await push(page, "Installing…", "null");
      // The width change is animated over 0.2 s.
      await page.waitForFunction((share) => Math.round((document.getElementById("fill").offsetWidth / 168) * 100) / 100 === share, want.share);
      const got = await page.evaluate(() => {
        const fill = document.getElementById("fill");
        const s = getComputedStyle(fill);
        return { animation: s.animationName, share: Math.round((fill.offsetWidth / 168) * 100) / 100, opacity: s.opacity };
      });
      assert.deepEqual(got, want, reducedMotion);
    }
  });
});
