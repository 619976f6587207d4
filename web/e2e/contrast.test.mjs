// The colours Chromium draws in the two complete palettes: texts and marks of the home page,
// the quick switcher and a message row, each against the background it shows through, meet
// 4.5:1 (3:1 for marks).
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { control, navigateInPage, setUpRig, signIn } from "./harness.mjs";

const rig = setUpRig({ platform: true });

/**
 * Page code: for each [name, selector, floor, mark], the first match's text colour against the
 * backgrounds under it, laid over one another up to the page; a mark's fill is taken against
 * the ring it draws around itself.
 */
async function sample(targets) {
  // Colours still moving would be sampled half way.
  await Promise.all(document.getAnimations().filter((a) => a instanceof CSSTransition).map((a) => a.finished.catch(() => {})));
  // The canvas reads any colour the style sheets give (oklab, color-mix results) as sRGB bytes.
  const ctx = document.createElement("canvas").getContext("2d", { willReadFrequently: true });
  const parse = (c) => {
    ctx.clearRect(0, 0, 1, 1);
    ctx.fillStyle = c;
    ctx.fillRect(0, 0, 1, 1);
    const [r, g, b, a] = ctx.getImageData(0, 0, 1, 1).data;
    return [r, g, b, a / 255];
  };
  const over = (top, under) => [0, 1, 2].map((i) => top[i] * top[3] + under[i] * (1 - top[3])).concat(1);
  const lum = ([r, g, b]) => {
    const lin = (x) => (x / 255 <= 0.03928 ? x / 255 / 12.92 : ((x / 255 + 0.055) / 1.055) ** 2.4);
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
  };
  const backdrop = (el) => {
    const layers = [];
    for (let e = el; e; e = e.parentElement) layers.push(parse(getComputedStyle(e).backgroundColor));
    return layers.reverse().reduce((under, top) => over(top, under), [255, 255, 255, 1]);
  };
  return targets.map(([name, selector, floor, mark]) => {
    const el = document.querySelector(selector);
    if (!el) return { name, missing: selector };
    const under = mark ? over(parse(getComputedStyle(el).borderTopColor), backdrop(el.parentElement)) : backdrop(el);
    const ink = over(parse(getComputedStyle(el)[mark ? "backgroundColor" : "color"]), under);
    const [hi, lo] = [lum(ink), lum(under)].sort((a, b) => b - a);
    const ratio = Math.round(((hi + 0.05) / (lo + 0.05)) * 100) / 100;
    return { name, ratio, floor };
  });
}

const TEXT = 4.5;
const MARK = 3;

const HOME = [
  ["greeting", ".home-greeting", TEXT],
  ["section title", ".home-section-title", TEXT],
  ["tile initial", ".home-jump-art", TEXT],
  ["tile name", ".home-jump-name", TEXT],
  ["tile line", ".home-jump-line", TEXT],
  ["friend line", ".fp-row-line", TEXT],
];
const SWITCHER = [
  ["heading", ".quick-switcher-heading", TEXT],
  ["selected row", '.quick-switcher-row[aria-selected="true"]', TEXT],
  ["other row", '.quick-switcher-row[aria-selected="false"]', TEXT],
  ["hints", ".quick-switcher-hints", TEXT],
];
// A row of the server owner's, the demo account.
const OWN_ROW = '.message-row:has(.message-role-badge[data-badge="owner"])';
const MESSAGE = [
  ["author", `${OWN_ROW} .message-author`, TEXT],
  ["owner badge", `${OWN_ROW} .message-role-badge`, TEXT],
  ["time", `${OWN_ROW} .message-time`, TEXT],
  ["body", `${OWN_ROW} .message-body`, TEXT],
  ["owner mark on the rail, in its ring", ".rail-server .rail-owner", MARK, true],
];

async function open(t, mode) {
  await control("/reset", {});
  const { page } = await rig.open(t);
  await page.addInitScript((m) => localStorage.setItem("corvel_mode_v3", m), mode);
  await page.goto(rig.origin);
  await signIn(page);
  await page.waitForFunction(() => {
    const el = document.getElementById("boot-splash");
    return !el || el.style.display === "none";
  });
  assert.equal(await page.evaluate(() => document.documentElement.getAttribute("data-theme")), mode === "light" ? "light" : "corvel");
  return page;
}

const below = (samples) => samples.filter((s) => s.missing || s.ratio < s.floor);

describe("rendered contrast", () => {
  for (const mode of ["dark", "light"]) {
    it(`${mode}: the home page, the quick switcher and a message row`, async (t) => {
      const page = await open(t, mode);
      await navigateInPage(page, "/dashboard");
      await page.locator(".home-jump-row").first().waitFor();
      await page.locator(".fp-row").first().waitFor();
      assert.deepEqual(below(await page.evaluate(sample, HOME)), [], "home page");

      await page.keyboard.press("Control+k");
      await page.locator('.quick-switcher-row[aria-selected="false"]').first().waitFor();
      assert.deepEqual(below(await page.evaluate(sample, SWITCHER)), [], "quick switcher");
      await page.keyboard.press("Escape");

      await navigateInPage(page, "/servers/s_hq/channels/c_hq_general");
      await page.locator(OWN_ROW).first().waitFor();
      assert.deepEqual(below(await page.evaluate(sample, MESSAGE)), [], "message row");
    });
  }
});
