// Theme switch benchmark in Chromium against the test platform: the time from a palette
// switch, and from applying a custom theme, to the next frame on the signed-in themes tab,
// each against a frame after a change that touches no style, in the same page. Prints
// figures only. Run: node bench/web/themes.mjs after a test build in web/e2e/.dist.
import { resolve } from "node:path";

process.env.CORVEL_E2E_DIST ??= process.env.DIST ?? resolve(import.meta.dirname, "../../web/e2e/.dist");
const { control, launchBrowser, openPage, startPlatform, startStaticServer } = await import("../../web/e2e/harness.mjs");
const { measure, report } = await import("./themeCases.mjs");

const RUNS = Number(process.env.CORVEL_BENCH_RUNS ?? 5);
const [browser, site, platform] = await Promise.all([launchBrowser(), startStaticServer(), startPlatform()]);
const fakeTest = { name: "bench", after: () => {} };
const runs = [];
try {
  for (let run = 0; run < RUNS; run++) {
    await control("/reset", {});
    const { page, context } = await openPage(browser, site.origin, fakeTest);
    await page.goto(site.origin);
    await page.waitForFunction(() => window.__corvelTest?.session && !window.__corvelTest.session.state().isLoading);
    await page.evaluate(() => window.__corvelTest.session.login("demo@corvel.test", "corvel-demo-2026", ""));
    await page.goto(`${site.origin}/settings`);
    await page.waitForSelector(".community-card");
    runs.push(await page.evaluate(measure));
    await context.close();
  }
  report(runs, "chromium");
} finally {
  await browser.close();
  site.server.close();
  platform.kill();
}
