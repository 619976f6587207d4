// Title-strip benchmark, in Chromium against the test platform: a route change through the
// tab sync to the next painted frame, switching between two server tabs while the strip
// holds 30 tabs (servers and conversations). Reference in the same page and run: the same
// switches with only those two tabs. Prints figures only. Run: node bench/web/tabs.mjs after
// a test build (`npm run test:browser` in web/ leaves one in web/e2e/.dist; DIST=path for another).
import { resolve } from "node:path";

process.env.CORVEL_E2E_DIST ??= process.env.DIST ?? resolve(import.meta.dirname, "../../web/e2e/.dist");
const { control, launchBrowser, openPage, startPlatform, startStaticServer } = await import("../../web/e2e/harness.mjs");

const SWITCHES = Number(process.env.CORVEL_BENCH_SWITCHES ?? 200);
const [browser, site, platform] = await Promise.all([launchBrowser(), startStaticServer(), startPlatform()]);
const fakeTest = { name: "bench", after: () => {} };

// In the page: `count` tabs, then `n` route changes between the first two, each timed from
// the history change to the frame after the strip shows the new active tab.
async function switches([count, n]) {
  const T = window.__corvelTest.layout;
  const servers = window.__corvelTest.servers.state().servers.map((s) => s.id);
  const tabs = Array.from({ length: count }, (_, i) =>
    i % 3 === 2 ? { id: `t${i}`, kind: "dm", targetId: `u_${i}`, pinned: true } : { id: `t${i}`, kind: "server", targetId: i < 2 ? servers[i] : `s_${i}`, channelId: `c_${i}` },
  );
  T.setTabs(tabs, "t0");
  const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  await frame();
  const samples = [];
  for (let i = 0; i < n; i++) {
    const tab = tabs[(i + 1) % 2];
    const t0 = performance.now();
    history.pushState(null, "", `/servers/${tab.targetId}/channels/${tab.channelId}`);
    dispatchEvent(new PopStateEvent("popstate"));
    while (!document.querySelector(`.strip-tab-active[data-tab-id="${tab.id}"]`)) await new Promise((r) => setTimeout(r, 0));
    await frame();
    samples.push(performance.now() - t0);
  }
  samples.sort((a, b) => a - b);
  return samples[samples.length >> 1];
}

await control("/reset", {});
const { page, context } = await openPage(browser, site.origin, fakeTest);
await page.goto(site.origin);
await page.waitForFunction(() => window.__corvelTest?.session && !window.__corvelTest.session.state().isLoading);
await page.evaluate(() => window.__corvelTest.session.login("alice@example.com", "correct-horse-9", ""));
await page.waitForFunction(() => window.__corvelTest.servers.state().servers.length >= 2);
await page.waitForSelector(".title-strip");
const rounds = [];
for (let r = 0; r < 3; r++) rounds.push([await page.evaluate(switches, [30, SWITCHES]), await page.evaluate(switches, [2, SWITCHES])]);
const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const many = median(rounds.map((x) => x[0]));
const two = median(rounds.map((x) => x[1]));
console.log(`route change through the tab sync to paint, 30 tabs: ${many.toFixed(2)} ms (median of ${SWITCHES} switches, 3 rounds)`);
console.log(`reference, the same switches with 2 tabs: ${two.toFixed(2)} ms; ratio ${(many / two).toFixed(2)}`);
await context.close();
await browser.close();
site.server.close();
platform.kill();
