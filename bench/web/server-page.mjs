// Server page benchmark, in Chromium against the test platform, on the crowded server (500
// channels in 40 categories, 250 roles, 10,000 members): from opening the server to the
// resolved channel's header and the list's rows painted; switching channels (median and
// slowest of 50); collapsing and expanding the category of 100 channels; the heap with the
// page open. Each figure runs from just before the action (a route change, a click) to the
// first frame after the result is in the page, so it holds one page round trip. Prints figures only. Run: node bench/web/server-page.mjs after a test build
// (web/e2e/.dist; DIST=path for another).
import { loadavg } from "node:os";
import { resolve } from "node:path";

process.env.CORVEL_E2E_DIST ??= process.env.DIST ?? resolve(import.meta.dirname, "../../web/e2e/.dist");
const { control, launchBrowser, navigateInPage, openPage, signIn, startPlatform, startStaticServer } = await import("../../web/e2e/harness.mjs");

const SERVER = "/servers/s_plaza";
const BIG = "k_plaza_00";
const [browser, site, platform] = await Promise.all([launchBrowser(), startStaticServer(), startPlatform()]);
process.on("uncaughtException", (e) => {
  console.error(e);
  platform.kill();
  process.exit(1);
});
const fakeTest = { name: "bench", after: () => {} };
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const heapMiB = async (cdp) => (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "JSHeapUsedSize").value / 2 ** 20;

/** Milliseconds from just before `action` until `ready` holds in the page and the next frame is painted. */
async function timed(page, action, ready, arg) {
  const t0 = await page.evaluate(() => performance.now());
  await action();
  await page.waitForFunction(ready, arg, { polling: "raf", timeout: 60_000 });
  const t1 = await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(() => r(performance.now()), 0))));
  return t1 - t0;
}

async function signedIn() {
  const { page, context } = await openPage(browser, site.origin, fakeTest);
  await page.goto(site.origin);
  await signIn(page);
  const cdp = await context.newCDPSession(page);
  await cdp.send("Performance.enable");
  await page.waitForFunction(() => window.__corvelTest.servers.state().readStatesHydrated);
  // Sign-in's own work is not part of what is measured.
  await new Promise((r) => setTimeout(r, 2000));
  return { page, context, cdp };
}

console.log(`server page (Chromium, crowded server; load ${loadavg()[0].toFixed(2)})`);
await control("/reset", {});
await control("/members/join", { serverId: "s_plaza", userId: "u_demo" });

const opens = [];
for (let run = 0; run < 5; run++) {
  const { page, context } = await signedIn();
  opens.push(
    await timed(
      page,
      () => navigateInPage(page, SERVER),
      () => !!document.querySelector(".channel-row-selected") && document.querySelectorAll(".channel-row").length > 400 && !!document.querySelector(".message-list-scroller"),
    ),
  );
  await context.close();
}
console.log(`  open to the channel and the list's rows: median ${median(opens).toFixed(0)} ms (min ${Math.min(...opens).toFixed(0)}, max ${Math.max(...opens).toFixed(0)})`);

const { page, cdp } = await signedIn();
await navigateInPage(page, `${SERVER}/channels/c_plaza_general`);
await page.waitForSelector(".channel-row-selected");
// Text channels only: a voice row opens no message pane.
const targets = await page.evaluate((cat) => {
  const list = window.__corvelTest.servers.state().serverChannels.s_plaza;
  return list.filter((c) => c.categoryId === cat && c.type === "text").slice(0, 50).map((c) => c.id);
}, BIG);
const switches = [];
for (const id of targets) {
  switches.push(
    await timed(
      page,
      () => page.click(`.channel-row[data-channel-id="${id}"]`),
      // The crowded server's rooms hold no messages: the new channel's pane is what shows.
      (cid) => document.querySelector(".channel-row-selected")?.getAttribute("data-channel-id") === cid && !!document.querySelector(`.conversation-pane[data-conversation="${cid}"]`),
      id,
    ),
  );
}
console.log(`  switching channels (${switches.length}): median ${median(switches).toFixed(1)} ms, slowest ${Math.max(...switches).toFixed(1)} ms`);

await page.click(`.channel-row[data-channel-id="c_plaza_general"]`);
const toggle = `[data-category-id="${BIG}"] .channel-category-toggle`;
const rowsIn = `.channel-category:has(> [data-category-id="${BIG}"]) .channel-row`;
const collapses = [];
const expands = [];
for (let run = 0; run < 10; run++) {
  collapses.push(await timed(page, () => page.click(toggle), (sel) => document.querySelectorAll(sel).length === 0, rowsIn));
  expands.push(await timed(page, () => page.click(toggle), (sel) => document.querySelectorAll(sel).length === 100, rowsIn));
}
console.log(`  collapsing the 100-channel category: median ${median(collapses).toFixed(1)} ms; expanding: median ${median(expands).toFixed(1)} ms`);

await cdp.send("HeapProfiler.collectGarbage").catch(() => {});
console.log(`  heap with the page open: ${(await heapMiB(cdp)).toFixed(1)} MiB`);

await browser.close();
site.server.close();
platform?.kill();
