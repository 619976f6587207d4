// Message list benchmark against the test platform: #archive (10,000 messages) scrolled from
// its newest message to its oldest and back at a steady 200 px per frame (frame times, time
// stalled at either end waiting for a page, DOM nodes), the switch between two 200-message
// channels (route change to rows painted, cold and cached) and typing latency (key to the
// frame showing it) in one of them, with and without suggestions. Each beside a reference in
// the same page: 10,000 static rows scrolled at the same speed, a plain list swap, a plain
// text area. Prints figures only. Run: node bench/web/list.mjs after a test build in
// web/e2e/.dist (DIST=path for another); --corvel build/src/corvel adds the real window
// (CORVEL_BENCH_WEBKIT=0 leaves it out, CORVEL_BENCH_CHROMIUM=0 runs only it).
import { resolve } from "node:path";
import { parseArgs } from "../startup/common.mjs";
import { installScroll, installTyping, measureSwitch, report, suggestionsShown } from "./listCases.mjs";
import { signInScript, webkitRuns } from "./webkitRuns.mjs";

process.env.CORVEL_E2E_DIST ??= process.env.DIST ?? resolve(import.meta.dirname, "../../web/e2e/.dist");
const { control, launchBrowser, openPage, startPlatform, startStaticServer } = await import("../../web/e2e/harness.mjs");
const { corvel } = parseArgs();
const KEYS = "the quick brown fox jumps over the lazy dog";

const hooksReady = `
  for (let i = 0; !window.__corvelTest?.markup || !window.__corvelTest?.messages; i++) {
    if (i > 400) throw new Error("no test hooks");
    await new Promise((r) => setTimeout(r, 25));
  }
  return true;`;
const call = (fn, ...args) => `return await (${fn.toString()})(${args.map((a) => JSON.stringify(a)).join(",")});`;

/** Both engines run the same page code; `exec` runs an async function body, `type` sends keys to a selector. */
async function measureAll(exec, type) {
  await exec(call(installScroll));
  await exec("await window.__listBench.open(); return true;");
  // Steps short enough for the real window's 60 s script limit.
  while (!(await exec("return await window.__listBench.scrollStep(30000);")));
  const scroll = await exec("return window.__listBench.scrollResult();");
  while (!(await exec("return await window.__listBench.referenceStep(30000);")));
  const reference = await exec("return window.__listBench.referenceResult();");
  const switching = await exec(call(measureSwitch));
  // Typing in the 200-message channel left open by the switch.
  await exec(call(installTyping));
  for (const ch of KEYS) await type(".chat-input textarea", ch);
  for (const ch of KEYS) await type("#bench-plain-textarea", ch);
  await exec("await new Promise((r) => setTimeout(r, 200)); return true;");
  const typed = await exec("return window.__typing;");
  let suggest = [];
  for (const trigger of ["@a", ":fi"]) {
    await exec("const b = document.querySelector('.chat-input textarea'); b.value = ''; b.dispatchEvent(new Event('input', { bubbles: true })); window.__typing.box.length = 0; return true;");
    for (const ch of trigger) await type(".chat-input textarea", ch);
    await exec("await new Promise((r) => setTimeout(r, 400)); return true;");
    if (await exec(call(suggestionsShown))) suggest = suggest.concat(await exec("return window.__typing.box.slice();"));
  }
  return { scroll, reference, switching, typing: { box: typed.box, ref: typed.ref, suggest } };
}

if (process.env.CORVEL_BENCH_CHROMIUM !== "0") {
  const [browser, site, platform] = await Promise.all([launchBrowser(), startStaticServer(), startPlatform()]);
  try {
    await control("/reset", {});
    const { page, context } = await openPage(browser, site.origin, { name: "bench", after: () => {} });
    await page.goto(site.origin);
    await page.evaluate(`(async () => {${signInScript("demo@corvel.test", "corvel-demo-2026")}; ${hooksReady}})()`);
    const r = await measureAll(
      (body) => page.evaluate(`(async () => {${body}})()`),
      async (sel, ch) => {
        await page.focus(sel);
        await page.keyboard.type(ch);
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 20))));
      },
    );
    report("Chromium", r);
    await context.close();
  } catch (e) {
    console.log(`message list in Chromium: n/a (${String(e.message).split("\n")[0]})`);
  } finally {
    await browser.close();
    site.server.close();
    platform.kill();
  }
}

if (corvel && process.env.CORVEL_BENCH_WEBKIT !== "0") {
  let result = null;
  await webkitRuns({
    corvel,
    runs: "1",
    name: "bench-list",
    what: "message list",
    prepare: async (run) => {
      await run.wd.executeAsync(`${signInScript("demo@corvel.test", "corvel-demo-2026")}; ${hooksReady}`);
      result = await measureAll(
        (body) => run.wd.executeAsync(body),
        async (sel, ch) => {
          const el = await run.wd.s("POST", "/element", { using: "css selector", value: sel });
          await run.wd.s("POST", `/element/${Object.values(el)[0]}/value`, { text: ch });
          await run.wd.executeAsync("await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 20))); return true;");
        },
      );
    },
    measure: async () => true,
    report: (_runs, engine) => result && report(`${engine}; software rendering, compare with its own runs`, result),
  });
}
