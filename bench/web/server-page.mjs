// Server page benchmark, in Chromium against the test platform, on the crowded server (500
// channels in 40 categories, 250 roles, 10,000 members): from opening the server to the
// resolved channel's header and the list's rows painted; switching channels (median and
// slowest of 50); collapsing and expanding the category of 100 channels; the heap with the
// page open. Prints figures only. Run: node bench/web/server-page.mjs after a test build
// (web/e2e/.dist; DIST=path for another).
import { loadavg } from "node:os";
import { resolve } from "node:path";

process.env.CORVEL_E2E_DIST ??= process.env.DIST ?? resolve(import.meta.dirname, "../../web/e2e/.dist");
const { control, launchBrowser, navigateInPage, openPage, signIn, startPlatform, startStaticServer } = await import("../../web/e2e/harness.mjs");

const SERVER = "/servers/s_plaza";
const BIG = "k_plaza_00";
const [browser, site, platform] = await Promise.all([launchBrowser(), startStaticServer(), startPlatform()]);
const fakeTest = { name: "bench", after: () => {} };
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const heapMiB = async (cdp) => (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "JSHeapUsedSize").value / 2 ** 20;

/** Milliseconds from now until `ready` holds in the page and a frame has been painted after it. */
function timeUntil(page, ready, arg) {
  return page.evaluate(
    ([src, a]) =>
      new Promise((done) => {
        const test = new Function("a", `return (${src})(a)`);
        const start = performance.now();
        const poll = () => {
          if (test(a)) requestAnimationFrame(() => setTimeout(() => done(performance.now() - start), 0));
          else requestAnimationFrame(poll);
        };
        poll();
      }),
    [ready.toString(), arg],
  );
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
  const waiting = timeUntil(page, () => !!document.querySelector(".channel-row-selected") && document.querySelectorAll(".channel-row").length > 400 && !!document.querySelector(".message-list-scroller, .chat-header, [data-channel-header]"));
  await navigateInPage(page, SERVER);
  opens.push(await waiting);
  await context.close();
}
console.log(`  open to the channel and the list's rows: median ${median(opens).toFixed(0)} ms (min ${Math.min(...opens).toFixed(0)}, max ${Math.max(...opens).toFixed(0)})`);

const { page, cdp } = await signedIn();
await navigateInPage(page, `${SERVER}/channels/c_plaza_general`);
await page.waitForSelector(".channel-row-selected");
const targets = await page.$$eval(`.channel-category:has(> [data-category-id="${BIG}"]) .channel-row`, (els) => els.slice(0, 50).map((e) => e.getAttribute("data-channel-id")));
const switches = [];
for (const id of targets) {
  const waiting = timeUntil(page, (cid) => document.querySelector(".channel-row-selected")?.getAttribute("data-channel-id") === cid && !!document.querySelector(".message-list-scroller"), id);
  await page.click(`.channel-row[data-channel-id="${id}"]`);
  switches.push(await waiting);
}
console.log(`  switching channels (${switches.length}): median ${median(switches).toFixed(1)} ms, slowest ${Math.max(...switches).toFixed(1)} ms`);

await page.click(`.channel-row[data-channel-id="c_plaza_general"]`);
const toggle = `[data-category-id="${BIG}"] .channel-category-toggle`;
const rowsIn = `.channel-category:has(> [data-category-id="${BIG}"]) .channel-row`;
const collapses = [];
const expands = [];
for (let run = 0; run < 10; run++) {
  let waiting = timeUntil(page, (sel) => document.querySelectorAll(sel).length === 0, rowsIn);
  await page.click(toggle);
  collapses.push(await waiting);
  waiting = timeUntil(page, (sel) => document.querySelectorAll(sel).length === 100, rowsIn);
  await page.click(toggle);
  expands.push(await waiting);
}
console.log(`  collapsing the 100-channel category: median ${median(collapses).toFixed(1)} ms; expanding: median ${median(expands).toFixed(1)} ms`);

await cdp.send("HeapProfiler.collectGarbage").catch(() => {});
console.log(`  heap with the page open: ${(await heapMiB(cdp)).toFixed(1)} MiB`);

await browser.close();
site.server.close();
platform?.kill();
