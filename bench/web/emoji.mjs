// Emoji picker benchmark in Chromium against the test platform: the emoji panel's opening
// (first time, with the data set and atlas loading, and again), frame times while scrolling
// through every section at 200 px per frame, and search latency per keystroke (key to the
// frame showing the results). Each beside a reference in the same page: a plain grid of
// the same emoji count drawn as text, scrolled at the same speed, and a plain text field.
// Also the resolver's lookups for a 200-message window of unknown custom emoji.
// Prints figures only. Run: node bench/web/emoji.mjs after a test build in web/e2e/.dist
// (DIST=path for another).
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { signInScript } from "./webkitRuns.mjs";

process.env.CORVEL_E2E_DIST ??= process.env.DIST ?? resolve(import.meta.dirname, "../../web/e2e/.dist");
const { control, launchBrowser, openPage, startPlatform, startStaticServer } = await import("../../web/e2e/harness.mjs");
const QUERY = "thumbs up";
const OPENS = 5;
// As many emoji as the atlas table lists (keys in cell order, separated by spaces).
const table = readFileSync(resolve(import.meta.dirname, "../../web/src/ui/emoji/emojiAtlas.ts"), "utf8");
const STANDARD_COUNT = (table.split("const PLAIN_KEYS = [")[1].split("].join")[0].match(/[0-9a-f-]+/g) ?? []).length;

const pct = (xs, p) => {
  if (!xs.length) return NaN;
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
};
const f1 = (x) => (Number.isFinite(x) ? x.toFixed(1) : "n/a");
const ratio = (a, b) => (Number.isFinite(a) && Number.isFinite(b) && b > 0 ? `${(a / b).toFixed(2)}×` : "n/a");
const frameLine = (name, xs) => `${name}: p50 ${f1(pct(xs, 50))} ms, p95 ${f1(pct(xs, 95))} ms, max ${f1(Math.max(...xs))} ms (${xs.length} frames)`;

// In the page: helpers every measurement uses.
function install() {
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  const painted = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  const until = async (test) => {
    for (let i = 0; !test(); i++) {
      if (i > 2000) throw new Error("timed out");
      await frame();
    }
  };
  const scrollThrough = async (el) => {
    const frames = [];
    el.scrollTop = 0;
    await painted();
    let last = performance.now();
    while (el.scrollTop + el.clientHeight < el.scrollHeight - 1) {
      el.scrollTop += 200;
      await frame();
      const now = performance.now();
      frames.push(now - last);
      last = now;
    }
    return frames;
  };
  window.__emojiBench = {
    async open() {
      const t0 = performance.now();
      document.querySelector('button[aria-label="Select emoji"]').click();
      await until(() => document.querySelector('.expression-picker .emoji-panel__item[data-emoji-key="1f600"]'));
      await painted();
      return performance.now() - t0;
    },
    async close() {
      document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
      await until(() => !document.querySelector(".expression-picker"));
      await painted();
      return true;
    },
    async referenceOpen() {
      const t0 = performance.now();
      const host = document.createElement("div");
      host.id = "bench-ref";
      host.style.cssText = "position:fixed;right:16px;bottom:80px;width:440px;height:460px;overflow-y:auto;background:#333;z-index:99";
      const grid = document.createElement("div");
      grid.style.cssText = "display:grid;grid-template-columns:repeat(8,44px)";
      const n = window.__emojiBench.count;
      for (let i = 0; i < n; i++) {
        const b = document.createElement("button");
        b.style.cssText = "width:44px;height:44px;font-size:28px;border:0;background:none";
        b.textContent = String.fromCodePoint(0x1f600 + (i % 80));
        grid.appendChild(b);
      }
      host.appendChild(grid);
      document.body.appendChild(host);
      await painted();
      return performance.now() - t0;
    },
    removeReference() {
      document.getElementById("bench-ref")?.remove();
      return true;
    },
    count: 0,
    async scroll() {
      const list = document.querySelector(".expression-picker .emoji-panel__list");
      let maxItems = 0;
      const watch = setInterval(() => (maxItems = Math.max(maxItems, document.querySelectorAll(".expression-picker .emoji-panel__item").length)), 16);
      const frames = await scrollThrough(list);
      clearInterval(watch);
      return { frames, maxItems, height: list.scrollHeight };
    },
    async referenceScroll() {
      return scrollThrough(document.getElementById("bench-ref"));
    },
    installKeys() {
      const input = document.createElement("input");
      input.id = "bench-plain-input";
      input.style.cssText = "position:fixed;left:0;top:0;z-index:99";
      document.body.appendChild(input);
      window.__keys = { panel: [], ref: [] };
      document.addEventListener(
        "keydown",
        (e) => {
          const t0 = performance.now();
          const into = e.target === input ? window.__keys.ref : window.__keys.panel;
          requestAnimationFrame(() => setTimeout(() => into.push(performance.now() - t0), 0));
        },
        true,
      );
      return true;
    },
  };
  return true;
}

const [browser, site, platform] = await Promise.all([launchBrowser(), startStaticServer(), startPlatform()]);
try {
  await control("/reset", {});
  const { page, context } = await openPage(browser, site.origin, { name: "bench", after: () => {} });
  await page.goto(site.origin);
  await page.evaluate(`(async () => {${signInScript("demo@corvel.test", "corvel-demo-2026")}})()`);
  await page.waitForFunction(() => window.__corvelTest?.markup);
  await page.evaluate(() => window.__corvelTest.markup.navigate("/servers/s_hq/channels/c_hq_general"));
  await page.waitForSelector(".message-list-scroller [data-message-id]");
  await page.evaluate(install);

  const first = await page.evaluate(() => window.__emojiBench.open());
  const scroll = await page.evaluate(() => window.__emojiBench.scroll());
  const total = await page.evaluate(() => document.querySelectorAll(".expression-picker .emoji-panel__rail-item").length);
  await page.evaluate(() => window.__emojiBench.close());
  const again = [];
  for (let i = 0; i < OPENS; i++) {
    again.push(await page.evaluate(() => window.__emojiBench.open()));
    await page.evaluate(() => window.__emojiBench.close());
  }
  // The reference holds as many emoji as the standard sections.
  const count = STANDARD_COUNT;
  await page.evaluate((n) => (window.__emojiBench.count = n), count);
  const refOpen = [];
  let refFrames = [];
  for (let i = 0; i <= OPENS; i++) {
    refOpen.push(await page.evaluate(() => window.__emojiBench.referenceOpen()));
    if (i === 0) refFrames = await page.evaluate(() => window.__emojiBench.referenceScroll());
    await page.evaluate(() => window.__emojiBench.removeReference());
  }

  await page.evaluate(() => window.__emojiBench.installKeys());
  await page.evaluate(() => window.__emojiBench.open());
  await page.focus(".expression-picker .emoji-panel__search");
  for (const ch of QUERY) {
    await page.keyboard.type(ch);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 30))));
  }
  await page.focus("#bench-plain-input");
  for (const ch of QUERY) {
    await page.keyboard.type(ch);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 30))));
  }
  const keys = await page.evaluate(() => window.__keys);
  const lookups = await page.evaluate(() => window.__corvelTest.markup.emojiWindowRequests());

  const med = (xs) => pct(xs, 50);
  console.log("emoji picker in Chromium");
  console.log(`  panel open, key to first emoji painted: first ${f1(first)} ms (data set and atlas loading), again median ${f1(med(again))} ms; reference grid of ${count} emoji as text: first ${f1(refOpen[0])} ms, median ${f1(med(refOpen.slice(1)))} ms; ratio first ${ratio(first, refOpen[0])}, again ${ratio(med(again), med(refOpen.slice(1)))}`);
  console.log(`  ${frameLine(`scroll through all ${total} sections (${scroll.height} px)`, scroll.frames)}`);
  console.log(`  ${frameLine("reference: plain grid, same speed", refFrames)}`);
  console.log(`  ratio p50 ${ratio(pct(scroll.frames, 50), pct(refFrames, 50))}, p95 ${ratio(pct(scroll.frames, 95), pct(refFrames, 95))}; emoji buttons mounted at most ${scroll.maxItems} (reference: ${count})`);
  console.log(`  search, key to frame ("${QUERY}"): panel p50 ${f1(med(keys.panel))} ms, p95 ${f1(pct(keys.panel, 95))} ms; plain input p50 ${f1(med(keys.ref))} ms; ratio p50 ${ratio(med(keys.panel), med(keys.ref))}`);
  console.log(`  resolver: ${lookups.requests} lookups for a 200-message window holding ${lookups.ids} unknown custom emoji (one per 100 ids: ${Math.ceil(lookups.ids / 100)})`);
  await context.close();
} catch (e) {
  console.log(`emoji picker in Chromium: n/a (${String(e.message).split("\n")[0]})`);
} finally {
  await browser.close();
  site.server.close();
  platform.kill();
}
