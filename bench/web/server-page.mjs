// Server page benchmark, in Chromium against the test platform, on the crowded server (500
// channels in 40 categories, 250 roles, 10,000 members): from opening the server (a route
// change, and a click on its rail icon) to the resolved channel's header and the list's rows
// painted; switching channels (median and slowest of 50); collapsing and expanding the
// category of 100 channels; frames while the channel list scrolls; the heap with the page
// open. Each figure runs from just before the action to the first frame after the result is
// in the page, so it holds one page round trip. References in the same run, as ratios: the
// small "Gentle Giants Guild" (two channels) for the open, the switches and the heap, an
// 11-channel category for collapsing, the same time without scrolling for the frames.
// Prints figures only. Run: node bench/web/server-page.mjs after a test build
// (web/e2e/.dist; DIST=path for another).
import { loadavg } from "node:os";
import { resolve } from "node:path";
import { watchFrames } from "./frames.mjs";

process.env.CORVEL_E2E_DIST ??= process.env.DIST ?? resolve(import.meta.dirname, "../../web/e2e/.dist");
const { control, launchBrowser, navigateInPage, openPage, signIn, startPlatform, startStaticServer } = await import("../../web/e2e/harness.mjs");

const SERVER = "/servers/s_plaza";
const BIG = "k_plaza_00";
// The reference category: Section 1's 11 channels.
const SMALL_CAT = "k_plaza_01";
const [browser, site, platform] = await Promise.all([launchBrowser(), startStaticServer(), startPlatform()]);
process.on("uncaughtException", (e) => {
  console.error(e);
  platform.kill();
  process.exit(1);
});
const fakeTest = { name: "bench", after: () => {} };
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ratio = (a, b) => (b > 0 ? `${(a / b).toFixed(2)}×` : "n/a");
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
  // Both servers pinned, so their icons are on the rail and not in the drawer.
  await page.evaluate(() => localStorage.setItem("pinnedServers_u_demo", JSON.stringify(["s_plaza", "s_guild"])));
  await signIn(page);
  const cdp = await context.newCDPSession(page);
  await cdp.send("Performance.enable");
  await page.waitForFunction(() => window.__corvelTest.servers.state().readStatesHydrated);
  // Sign-in's own work is not part of what is measured.
  await new Promise((r) => setTimeout(r, 2000));
  return { page, context, cdp };
}

// The server's channel list drawn in full, under the resolved channel's header.
const listReady = (min) => {
  const sel = document.querySelector(".channel-row-selected")?.getAttribute("data-channel-id");
  return !!sel && location.pathname.endsWith(`/channels/${sel}`) && !!document.querySelector(".channel-header-name")?.textContent && document.querySelectorAll(".channel-row").length >= min;
};

console.log(`server page (Chromium, crowded server; load ${loadavg()[0].toFixed(2)})`);
await control("/reset", {});
await control("/members/join", { serverId: "s_plaza", userId: "u_demo" });

// Rows the small server draws, for its finish line.
let smallRows;
{
  const { page, context } = await signedIn();
  await navigateInPage(page, "/servers/s_guild");
  await page.waitForSelector(".channel-header-name");
  await new Promise((r) => setTimeout(r, 1000));
  smallRows = await page.$$eval(".channel-row", (rows) => rows.length);
  await context.close();
}

const opens = [];
for (let run = 0; run < 5; run++) {
  const { page, context } = await signedIn();
  opens.push(await timed(page, () => navigateInPage(page, SERVER), listReady, 400));
  await context.close();
}
console.log(`  open (route change) to the channel and the list's rows: median ${median(opens).toFixed(0)} ms (min ${Math.min(...opens).toFixed(0)}, max ${Math.max(...opens).toFixed(0)})`);

const clicks = { s_plaza: [], s_guild: [] };
for (let run = 0; run < 5; run++) {
  for (const [id, min] of [["s_plaza", 400], ["s_guild", smallRows]]) {
    const { page, context } = await signedIn();
    clicks[id].push(await timed(page, () => page.click(`.server-rail .rail-server[data-server-id="${id}"]`), listReady, min));
    await context.close();
  }
}
const clickMed = median(clicks.s_plaza);
console.log(
  `  rail click to the header and the list's rows: median ${clickMed.toFixed(0)} ms (min ${Math.min(...clicks.s_plaza).toFixed(0)}, max ${Math.max(...clicks.s_plaza).toFixed(0)}); ` +
    `small server (${smallRows} rows) ${median(clicks.s_guild).toFixed(0)} ms, ${ratio(clickMed, median(clicks.s_guild))} the reference`,
);

/** Switches between `ids` in turn, 50 times in all, each to the new channel's header and pane. */
async function switchRuns(page, ids) {
  const times = [];
  for (let i = 0; i < 50; i++) {
    const id = ids[i % ids.length];
    times.push(
      await timed(
        page,
        () => page.click(`.channel-row[data-channel-id="${id}"]`),
        (cid) => {
          const name = document.querySelector(`.channel-row[data-channel-id="${cid}"]`)?.textContent ?? "";
          const header = document.querySelector(".channel-header-name")?.textContent?.slice(1) ?? "";
          return document.querySelector(".channel-row-selected")?.getAttribute("data-channel-id") === cid && !!header && name.includes(header) && !!document.querySelector(`.conversation-pane[data-conversation="${cid}"]`);
        },
        id,
      ),
    );
  }
  return times;
}

// Reference: the small server, switching between its two text channels (these hold messages).
const small = await signedIn();
await navigateInPage(small.page, "/servers/s_guild/channels/c_guild_general");
await small.page.waitForSelector(".channel-row-selected");
const smallSwitches = await switchRuns(small.page, ["c_guild_raids", "c_guild_general"]);
await small.cdp.send("HeapProfiler.collectGarbage").catch(() => {});
const smallHeap = await heapMiB(small.cdp);
await small.context.close();

const { page, cdp } = await signedIn();
await navigateInPage(page, `${SERVER}/channels/c_plaza_general`);
await page.waitForSelector(".channel-row-selected");
// Text channels only: a voice row opens no message pane.
const targets = await page.evaluate((cat) => {
  const list = window.__corvelTest.servers.state().serverChannels.s_plaza;
  return list.filter((c) => c.categoryId === cat && c.type === "text").slice(0, 50).map((c) => c.id);
}, BIG);
// The crowded server's rooms hold no messages: the new channel's header and pane are what show.
const switches = await switchRuns(page, targets);
console.log(
  `  switching channels (${switches.length}): median ${median(switches).toFixed(1)} ms, slowest ${Math.max(...switches).toFixed(1)} ms; ` +
    `small server median ${median(smallSwitches).toFixed(1)} ms, slowest ${Math.max(...smallSwitches).toFixed(1)} ms (${ratio(median(switches), median(smallSwitches))} the reference's median)`,
);

await page.click(`.channel-row[data-channel-id="c_plaza_general"]`);
/** Collapse and expand times of one category, 10 of each. */
async function toggleRuns(cat) {
  const toggle = `[data-category-id="${cat}"] .channel-category-toggle`;
  const rowsIn = `.channel-category:has(> [data-category-id="${cat}"]) .channel-row`;
  const count = await page.$$eval(rowsIn, (rows) => rows.length);
  const collapses = [];
  const expands = [];
  for (let run = 0; run < 10; run++) {
    collapses.push(await timed(page, () => page.click(toggle), (sel) => document.querySelectorAll(sel).length === 0, rowsIn));
    expands.push(await timed(page, () => page.click(toggle), ([sel, n]) => document.querySelectorAll(sel).length === n, [rowsIn, count]));
  }
  return { count, collapse: median(collapses), expand: median(expands) };
}
const big = await toggleRuns(BIG);
const ref = await toggleRuns(SMALL_CAT);
console.log(
  `  collapsing the ${big.count}-channel category: median ${big.collapse.toFixed(1)} ms (${ratio(big.collapse, ref.collapse)} the ${ref.count}-channel one's ${ref.collapse.toFixed(1)} ms); ` +
    `expanding: median ${big.expand.toFixed(1)} ms (${ratio(big.expand, ref.expand)} its ${ref.expand.toFixed(1)} ms)`,
);

// The list scrolled top to bottom and back, 40 px a frame, against the same time at rest.
const scroll = await watchFrames(page, () =>
  page.evaluate(async () => {
    const el = document.querySelector(".channel-list-scroll");
    el.scrollTop = 0;
    const frame = () => new Promise((r) => requestAnimationFrame(r));
    while (el.scrollTop + el.clientHeight < el.scrollHeight - 1) {
      el.scrollTop += 40;
      await frame();
    }
    while (el.scrollTop > 0) {
      el.scrollTop -= 40;
      await frame();
    }
  }),
);
const still = await watchFrames(page, () => new Promise((r) => setTimeout(r, scroll.ms)));
const frameLine = (f) => `${f.frames} frames in ${(f.ms / 1000).toFixed(1)} s, ${f.dropped} dropped, ${f.longTasks} long tasks (${f.longMs.toFixed(0)} ms)`;
console.log(`  scrolling the channel list: ${frameLine(scroll)}, ${ratio(scroll.frames, still.frames)} the frames drawn at rest (${frameLine(still)})`);

await cdp.send("HeapProfiler.collectGarbage").catch(() => {});
const heap = await heapMiB(cdp);
console.log(`  heap with the page open: ${heap.toFixed(1)} MiB (${ratio(heap, smallHeap)} the small server's ${smallHeap.toFixed(1)} MiB)`);

await browser.close();
site.server.close();
platform?.kill();
