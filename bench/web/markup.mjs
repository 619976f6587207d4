// Message markup benchmark, in Chromium against the test platform: parse and render time per
// message (median, p95) for ordinary messages and for 4,000- and 40,000-character
// pathological inputs, each beside the same text drawn as plain text (the reference);
// toPlainText per message; and the parses during re-renders of a 200-message window.
// Prints figures only. Run: node bench/web/markup.mjs after a test build in web/e2e/.dist
// (DIST=path for another); --corvel build/src/corvel adds one run in the real window.
import { resolve } from "node:path";
import { parseArgs } from "../startup/common.mjs";
import { ORDINARY, PATHOLOGICAL, measure, report } from "./markupCases.mjs";
import { webkitRuns } from "./webkitRuns.mjs";

process.env.CORVEL_E2E_DIST ??= process.env.DIST ?? resolve(import.meta.dirname, "../../web/e2e/.dist");
const { control, launchBrowser, openPage, startPlatform, startStaticServer } = await import("../../web/e2e/harness.mjs");
const { corvel } = parseArgs();
const RUNS = Number(process.env.CORVEL_BENCH_RUNS ?? 3);

const signIn = `
  for (let i = 0; !window.__corvelTest?.session || window.__corvelTest.session.state().isLoading; i++) {
    if (i > 400) throw new Error("the session never settled");
    await new Promise((r) => setTimeout(r, 25));
  }
  await window.__corvelTest.session.login("demo@corvel.test", "corvel-demo-2026", "");
  for (let i = 0; !window.__corvelTest.markup; i++) {
    if (i > 400) throw new Error("no markup test hook");
    await new Promise((r) => setTimeout(r, 25));
  }
  return true;`;

if (RUNS > 0) {
  const [browser, site, platform] = await Promise.all([launchBrowser(), startStaticServer(), startPlatform()]);
  const fakeTest = { name: "bench", after: () => {} };
  try {
    const runs = [];
    for (let i = 0; i < RUNS; i++) {
      await control("/reset", {});
      const { page, context } = await openPage(browser, site.origin, fakeTest);
      await page.goto(site.origin);
      await page.evaluate(`(async () => {${signIn}})()`);
      runs.push(await page.evaluate(([fn, o, p]) => new Function(`return (${fn})`)()(o, p, 5), [measure.toString(), ORDINARY, PATHOLOGICAL]));
      await context.close();
    }
    report(runs, "Chromium");
  } finally {
    await browser.close();
    site.server.close();
    platform.kill();
  }
}

if (corvel && process.env.CORVEL_BENCH_WEBKIT !== "0") {
  await webkitRuns({
    corvel,
    runs: "1",
    name: "bench-markup",
    what: "message markup",
    prepare: (run) => run.wd.executeAsync(signIn),
        // One draw of each text: a page script in the window may run for 90 s at most.
    measure: new Function(`return (${measure.toString()})(${JSON.stringify(ORDINARY)}, ${JSON.stringify(PATHOLOGICAL)}, 1);`),
    report,
  });
}
