// Page benchmark: entry bundle size (gzip, brotli) and, in Chromium, navigation to the
// root's first render (median of runs). Prints figures only. Run: node bench/web/page.mjs
// (after `npm run build` in web/; DIST=path to measure another build).
import { readFileSync, readdirSync } from "node:fs";
import { resolve } from "node:path";
import { gzipSync, brotliCompressSync } from "node:zlib";

const dist = process.env.DIST ?? resolve(import.meta.dirname, "../../dist");
process.env.CORVEL_E2E_DIST = dist;
const { launchBrowser, openPage, startStaticServer } = await import("../../web/e2e/harness.mjs");

const entry = readdirSync(resolve(dist, "assets")).find((f) => /^main-.*\.js$/.test(f));
const bytes = readFileSync(resolve(dist, "assets", entry));
console.log(`entry ${entry}: ${bytes.length} B raw, ${gzipSync(bytes, { level: 9 }).length} B gzip, ${brotliCompressSync(bytes).length} B brotli`);

const [browser, site] = await Promise.all([launchBrowser(), startStaticServer()]);
const fakeTest = { name: "bench", after: () => {} };
const times = [];
for (let i = 0; i < 7; i++) {
  const { page, context } = await openPage(browser, site.origin, fakeTest);
  await page.goto(site.origin);
  await page.waitForFunction(() => performance.getEntriesByName("corvel:root-render").length > 0);
  times.push(await page.evaluate(() => performance.getEntriesByName("corvel:root-render")[0].startTime));
  await context.close();
}
times.sort((a, b) => a - b);
console.log(`chromium navigation to root render: median ${times[3].toFixed(1)} ms (min ${times[0].toFixed(1)}, max ${times[6].toFixed(1)})`);
await browser.close();
site.server.close();
