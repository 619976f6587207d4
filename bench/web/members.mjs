// Member-list benchmark, in Chromium against the test platform, on the crowded server
// (10,000 members, 2,000 online): the panel's open to its first rows; scrolling its window
// out to the whole list (frames, long tasks); presence changes at 20 a second with the list
// at its top and at its end (script time per change, dropped frames) against the same
// changes with no member list open; a burst of 1,000 changes in one second; the heap after.
// Prints figures only. Run: node bench/web/members.mjs after a test build (web/e2e/.dist;
// DIST=path for another). CORVEL_BENCH_PRESENCE_SECONDS shortens the 60-second phases;
// CORVEL_BENCH_SCROLL_ROWS (default 2,000) is how far the window is scrolled out: each
// growth asks for rows 0 to the new end, so the whole 10,000 takes many minutes.
import { loadavg } from "node:os";
import { resolve } from "node:path";
import { watchFrames } from "./frames.mjs";
import { PLAZA, RATE, sendBurst, sendChanges } from "./memberCases.mjs";

process.env.CORVEL_E2E_DIST ??= process.env.DIST ?? resolve(import.meta.dirname, "../../web/e2e/.dist");
const { control, launchBrowser, navigateInPage, openPage, signIn, startPlatform, startStaticServer, until } = await import("../../web/e2e/harness.mjs");

const SECONDS = Number(process.env.CORVEL_BENCH_PRESENCE_SECONDS ?? 60);
const SCROLL_ROWS = Number(process.env.CORVEL_BENCH_SCROLL_ROWS ?? 2000);
const [browser, site, platform] = await Promise.all([launchBrowser(), startStaticServer(), startPlatform()]);
const fakeTest = { name: "bench", after: () => {} };
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
// Only the sizes cross to the bench: copying thousands of rows on every poll would be the
// bench's own load on the page.
const members = (page) =>
  page.evaluate(() => {
    const s = window.__corvelTest.members.state();
    return { rows: s.items.length, totalItems: s.totalItems };
  });

const scriptMs = async (cdp) => (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "ScriptDuration").value * 1000;
const heapMiB = async (cdp) => (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "JSHeapUsedSize").value / 2 ** 20;

async function presencePhase(page, cdp, seconds) {
  const before = await scriptMs(cdp);
  const frames = await watchFrames(page, async () => {
    await sendChanges(control, seconds);
    await new Promise((r) => setTimeout(r, 500));
  });
  const script = (await scriptMs(cdp)) - before;
  return { perChange: script / (seconds * RATE), ...frames };
}

async function signedInAt(path) {
  const { page, context } = await openPage(browser, site.origin, fakeTest);
  await page.goto(site.origin);
  await signIn(page);
  const cdp = await context.newCDPSession(page);
  await cdp.send("Performance.enable");
  if (path) await navigateInPage(page, path);
  // Sign-in's own work is not part of what is measured.
  await new Promise((r) => setTimeout(r, 3000));
  return { page, context, cdp };
}

console.log(`member list (Chromium, ${SECONDS} s phases at ${RATE}/s; load ${loadavg()[0].toFixed(2)})`);
await control("/reset", {});
await control("/members/join", { serverId: "s_plaza", userId: "u_demo" });

// Reference: the same changes reaching a page with no member list open.
{
  const { page, cdp, context } = await signedInAt("/servers/s_guild");
  await page.evaluate(() => history.replaceState(null, "", "/dashboard"));
  const ref = await presencePhase(page, cdp, SECONDS);
  console.log(`  reference (no member list): ${ref.perChange.toFixed(3)} ms script per change, ${ref.dropped} frames dropped of ${Math.round(ref.ms / 16.7)}`);
  globalThis.reference = ref.perChange;
  await context.close();
}

const opens = [];
for (let run = 0; run < 5; run++) {
  const { page, context } = await signedInAt(null);
  const start = await page.evaluate(() => performance.now());
  await navigateInPage(page, PLAZA);
  await page.waitForSelector(".member-list [data-member-id]");
  opens.push((await page.evaluate(() => performance.now())) - start);
  await context.close();
}
console.log(`  panel open to first rows: median ${median(opens).toFixed(0)} ms (min ${Math.min(...opens).toFixed(0)}, max ${Math.max(...opens).toFixed(0)})`);

const { page, cdp } = await signedInAt(PLAZA);
await until("the first window", async () => (await members(page)).rows === 100, 20_000);
const top = await presencePhase(page, cdp, SECONDS);
console.log(`  list at its top: ${top.perChange.toFixed(3)} ms script per change (${(top.perChange / globalThis.reference).toFixed(2)}× the reference), ${top.dropped} frames dropped, ${top.longTasks} long tasks`);

// Each growth waits for a pause in scrolling: scroll to the end, then wait for the rows.
const scroll = await watchFrames(page, async () => {
  for (;;) {
    const s = await members(page);
    if (s.rows >= Math.min(s.totalItems, SCROLL_ROWS)) break;
    await page.$eval(".member-list-rows", (el) => (el.scrollTop = el.scrollHeight));
    await until("the next rows", async () => (await members(page)).rows > s.rows, 20_000);
  }
});
const whole = await members(page);
console.log(`  scrolling the window out to ${whole.rows} rows: ${(scroll.ms / 1000).toFixed(1)} s, ${scroll.frames} frames (${scroll.dropped} dropped), ${scroll.longTasks} long tasks (${scroll.longMs.toFixed(0)} ms)`);

const end = await presencePhase(page, cdp, SECONDS);
console.log(`  list at its end: ${end.perChange.toFixed(3)} ms script per change (${(end.perChange / globalThis.reference).toFixed(2)}× the reference), ${end.dropped} frames dropped, ${end.longTasks} long tasks`);

const before = await scriptMs(cdp);
const burst = await watchFrames(page, async () => {
  await sendBurst(control);
  await new Promise((r) => setTimeout(r, 1000));
});
console.log(`  burst of 1,000 changes: ${((await scriptMs(cdp)) - before).toFixed(0)} ms script, ${burst.dropped} frames dropped, ${burst.longTasks} long tasks (${burst.longMs.toFixed(0)} ms)`);
await cdp.send("HeapProfiler.collectGarbage").catch(() => {});
console.log(`  heap afterwards: ${(await heapMiB(cdp)).toFixed(1)} MiB`);

await browser.close();
site.server.close();
platform.kill();
