// The server page benchmark of server-page.mjs in the real window: corvel under Xvfb, driven
// through WebKitWebDriver, on the crowded server (500 channels in 40 categories, 250 roles,
// 10,000 members). Clicks are WebDriver's own element clicks; each figure runs in the page
// from just before the click to the frame after the result shows, so it holds the click's
// WebDriver round trip. The opens go from the dashboard to the server by its rail icon, in one
// window, so only the first finds nothing of the server loaded yet; it is printed apart. WebKit gives no heap
// reading: the web process's memory (PSS) stands in for it. Xvfb draws unsynchronised, so the
// scroll's frames are counted as frames a second, the longest gap and the time past the
// 16.7 ms budget. References in the same run, as ratios: the small "Gentle Giants Guild" for
// the open, the switches and the memory, an 11-channel category for collapsing, the same
// time without scrolling for the frames.
// Run: node bench/web/server-page-webkit.mjs --corvel build/src/corvel (a CORVEL_TEST_HOOKS build).
import { readFile } from "node:fs/promises";
import { DesktopEnv, descendants, launchDriven, corvelBin, median, ms, parseArgs, processName, ratio } from "../startup/common.mjs";
import { framesLine, framesWhile, go, waitFor as waitUntil } from "./frames.mjs";
import { signInScript } from "./webkitRuns.mjs";

// Polled every 5 ms: the figures are finish lines.
const waitFor = (cond, what) => waitUntil(cond, what, 30_000, 5);

const { startPlatform, control } = await import("../../web/e2e/harness.mjs");
const args = parseArgs();
const OPENS = 5;
const BIG = "k_plaza_00";
const SMALL_CAT = "k_plaza_01";

const nextFrame = "await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));";
// The server's channel list drawn, under the resolved channel's header.
const listReady = (min) => `(() => {
  const sel = document.querySelector(".channel-row-selected")?.getAttribute("data-channel-id");
  return !!sel && location.pathname.endsWith("/channels/" + sel) && !!document.querySelector(".channel-header-name")?.textContent && document.querySelectorAll(".channel-row").length >= ${min};
})()`;
const switched = (id) => `(() => {
  const cid = ${JSON.stringify(id)};
  const name = document.querySelector('.channel-row[data-channel-id="' + cid + '"]')?.textContent ?? "";
  const header = document.querySelector(".channel-header-name")?.textContent?.slice(1) ?? "";
  return document.querySelector(".channel-row-selected")?.getAttribute("data-channel-id") === cid && !!header && name.includes(header) && !!document.querySelector('.conversation-pane[data-conversation="' + cid + '"]');
})()`;

/** Milliseconds in the page from just before a WebDriver click on `css` until `ready` holds and a frame is drawn. */
async function clickTimed(run, css, ready) {
  const el = await run.wd.s("POST", "/element", { using: "css selector", value: css });
  await run.wd.executeAsync("window.__benchT0 = performance.now(); return true;");
  await run.wd.s("POST", `/element/${Object.values(el)[0]}/click`, {});
  return run.wd.executeAsync(`${waitFor(ready, css)} ${nextFrame} return performance.now() - window.__benchT0;`);
}

/** The web processes' memory, in MiB. */
async function webMemoryMiB(pid) {
  let kib = 0;
  for (const p of await descendants(pid)) {
    if (!(await processName(p))?.startsWith("WebKitWebProces")) continue;
    const t = await readFile(`/proc/${p}/smaps_rollup`, "utf8").catch(() => "");
    kib += Number(/^Pss:\s+(\d+) kB/m.exec(t)?.[1] ?? 0);
  }
  return kib / 1024;
}

const platform = await startPlatform();
const desk = await DesktopEnv.create({ name: "bench-server-page" });
let run;
try {
  await control("/reset", {});
  await control("/members/join", { serverId: "s_plaza", userId: "u_demo" });
  run = await launchDriven(desk, args.corvel ?? corvelBin());
  await run.waitLoaded();
  // Both servers pinned, so their icons are on the rail and not in the drawer.
  await run.wd.executeAsync(`localStorage.setItem("pinnedServers_u_demo", JSON.stringify(["s_plaza", "s_guild"]));
    ${signInScript("demo@corvel.test", "corvel-demo-2026")}
    ${waitFor('window.__corvelTest?.servers?.state().readStatesHydrated && document.querySelector(\'.server-rail .rail-server[data-server-id="s_plaza"]\')', "the rail")}
    await new Promise((r) => setTimeout(r, 3000));
    return true;`);
  console.log("server page (WebKitGTK, corvel under Xvfb, crowded server)");

  // Rows the small server draws, for its finish line; then back to the dashboard.
  await run.wd.executeAsync(`${go("/servers/s_guild")} ${waitFor('document.querySelector(".channel-header-name")', "the small server")} return true;`);
  await new Promise((r) => setTimeout(r, 1000));
  const smallRows = await run.wd.executeAsync('return document.querySelectorAll(".channel-row").length;');
  const memSmall = await webMemoryMiB(run.pid);

  const opens = { s_plaza: [], s_guild: [] };
  for (let i = 0; i < OPENS; i++) {
    for (const [id, min] of [["s_plaza", 400], ["s_guild", smallRows]]) {
      await run.wd.executeAsync(`${go("/dashboard")} await new Promise((r) => setTimeout(r, 1000)); return true;`);
      opens[id].push(await clickTimed(run, `.server-rail .rail-server[data-server-id="${id}"]`, listReady(min)));
    }
  }
  const o = opens.s_plaza;
  console.log(
    `  rail click to the header and the list's rows: first ${ms(o[0])}, median ${ms(median(o))} (min ${ms(Math.min(...o))}, max ${ms(Math.max(...o))}); ` +
      `small server (${smallRows} rows) ${ms(median(opens.s_guild))}, ${ratio(median(o), median(opens.s_guild))} the reference`,
  );

  const switchRuns = async (ids) => {
    const times = [];
    for (let i = 0; i < 50; i++) times.push(await clickTimed(run, `.channel-row[data-channel-id="${ids[i % ids.length]}"]`, switched(ids[i % ids.length])));
    return times;
  };
  // Reference: the small server's two text channels in turn (these hold messages).
  await run.wd.executeAsync(`${go("/servers/s_guild/channels/c_guild_general")} ${waitFor(switched("c_guild_general"), "the small server")} return true;`);
  const small = await switchRuns(["c_guild_raids", "c_guild_general"]);

  await run.wd.executeAsync(`${go("/servers/s_plaza/channels/c_plaza_general")} ${waitFor(switched("c_plaza_general"), "the crowded server")} return true;`);
  await new Promise((r) => setTimeout(r, 1000));
  const memBig = await webMemoryMiB(run.pid);
  // Text channels only: a voice row opens no message pane; the crowded server's rooms hold no messages.
  const targets = await run.wd.executeAsync(`return window.__corvelTest.servers.state().serverChannels.s_plaza
    .filter((c) => c.categoryId === ${JSON.stringify(BIG)} && c.type === "text").slice(0, 50).map((c) => c.id);`);
  const sw = await switchRuns(targets);
  console.log(
    `  switching channels (${sw.length}): median ${ms(median(sw))}, slowest ${ms(Math.max(...sw))}; ` +
      `small server median ${ms(median(small))}, slowest ${ms(Math.max(...small))} (${ratio(median(sw), median(small))} the reference's median)`,
  );

  await clickTimed(run, '.channel-row[data-channel-id="c_plaza_general"]', switched("c_plaza_general"));
  const toggleRuns = async (cat) => {
    const toggle = `[data-category-id="${cat}"] .channel-category-toggle`;
    const rowsIn = `document.querySelectorAll('.channel-category:has(> [data-category-id="${cat}"]) .channel-row').length`;
    const count = await run.wd.executeAsync(`return ${rowsIn};`);
    const collapses = [];
    const expands = [];
    for (let i = 0; i < 10; i++) {
      collapses.push(await clickTimed(run, toggle, `${rowsIn} === 0`));
      expands.push(await clickTimed(run, toggle, `${rowsIn} === ${count}`));
    }
    return { count, collapse: median(collapses), expand: median(expands) };
  };
  const big = await toggleRuns(BIG);
  const ref = await toggleRuns(SMALL_CAT);
  console.log(
    `  collapsing the ${big.count}-channel category: median ${ms(big.collapse)} (${ratio(big.collapse, ref.collapse)} the ${ref.count}-channel one's ${ms(ref.collapse)}); ` +
      `expanding: median ${ms(big.expand)} (${ratio(big.expand, ref.expand)} its ${ms(ref.expand)})`,
  );

  // The list scrolled top to bottom and back, 40 px a frame, against the same time at rest.
  const scroll = await framesWhile(
    run,
    () =>
      run.wd.executeAsync(`
        const el = document.querySelector(".channel-list-scroll");
        el.scrollTop = 0;
        const frame = () => new Promise((r) => requestAnimationFrame(r));
        while (el.scrollTop + el.clientHeight < el.scrollHeight - 1) { el.scrollTop += 40; await frame(); }
        while (el.scrollTop > 0) { el.scrollTop -= 40; await frame(); }
        return true;`),
    0,
  );
  const still = await framesWhile(run, () => new Promise((r) => setTimeout(r, scroll.ms)), 0);
  console.log(`  scrolling the channel list: ${framesLine(scroll, ms)}; late time ${ratio(scroll.late + 1, still.late + 1)} the rest's (${framesLine(still, ms)})`);
  console.log(`  web process memory with the page open: ${memBig.toFixed(1)} MiB PSS (${ratio(memBig, memSmall)} with the small server open, ${memSmall.toFixed(1)} MiB)`);
} catch (e) {
  console.log(`server page in the real window: n/a (${e.message.split("\n")[0]})`);
} finally {
  await run?.close().catch(() => {});
  await desk.teardown();
  platform.kill();
}
