// The member-list benchmark of members.mjs in the real window: corvel under Xvfb, driven
// through WebKitWebDriver, on the crowded server (10,000 members, 2,000 online). WebKit gives
// no script-time counter, so the page counts its frames: how many were drawn (Xvfb draws
// unsynchronised, often above 60 a second), the longest gap between two, and the time past
// the 16.7 ms budget summed over late frames. Reference in the
// same run: the same changes reaching the page with no member list open.
// Run: node bench/web/members-webkit.mjs --corvel build/src/corvel (a CORVEL_TEST_HOOKS build).
// CORVEL_BENCH_PRESENCE_SECONDS (default 20) and CORVEL_BENCH_SCROLL_ROWS (default 2,000) as there.
import { DesktopEnv, launchDriven, corvelBin, median, ms, parseArgs, ratio } from "../startup/common.mjs";
import { PLAZA, RATE, sendBurst, sendChanges } from "./memberCases.mjs";
import { framesLine, framesWhile, go, waitFor } from "./frames.mjs";
import { signInScript } from "./webkitRuns.mjs";

const { startPlatform, control } = await import("../../web/e2e/harness.mjs");
const args = parseArgs();
const SECONDS = Number(process.env.CORVEL_BENCH_PRESENCE_SECONDS ?? 20);
const SCROLL_ROWS = Number(process.env.CORVEL_BENCH_SCROLL_ROWS ?? 2000);
const OPENS = 5;

const rows = "window.__corvelTest.members.state().items.length";

const fmt = (f, changes) => `${framesLine(f, ms)}${changes ? ` (${(f.late / changes).toFixed(2)} ms per change)` : ""}`;

const platform = await startPlatform();
const desk = await DesktopEnv.create({ name: "bench-members" });
let run;
try {
  await control("/reset", {});
  await control("/members/join", { serverId: "s_plaza", userId: "u_demo" });
  run = await launchDriven(desk, args.corvel ?? corvelBin());
  await run.waitLoaded();
  await run.wd.executeAsync(`${signInScript("demo@corvel.test", "corvel-demo-2026")}
    ${waitFor("window.__corvelTest?.members", "the test hooks")}
    return true;`);
  console.log(`member list (WebKitGTK, corvel under Xvfb; ${SECONDS} s phases at ${RATE}/s)`);

  // Reference: the same changes with no member list on screen.
  await run.wd.executeAsync(`${go("/dashboard")} await new Promise((r) => setTimeout(r, 2000)); return true;`);
  const ref = await framesWhile(run, () => sendChanges(control, SECONDS));
  console.log(`  reference (no member list): ${fmt(ref, SECONDS * RATE)}`);

  const opens = [];
  for (let i = 0; i < OPENS; i++) {
    opens.push(
      await run.wd.executeAsync(`
        ${go("/dashboard")}
        await new Promise((r) => setTimeout(r, 500));
        const start = performance.now();
        ${go(PLAZA)}
        ${waitFor('document.querySelector(".member-list [data-member-id]")', "the first rows")}
        return performance.now() - start;`),
    );
  }
  console.log(`  panel open to first rows: median ${ms(median(opens))} (min ${ms(Math.min(...opens))}, max ${ms(Math.max(...opens))})`);
  await run.wd.executeAsync(`${waitFor(`${rows} === 100`, "the first window")} return true;`);

  const top = await framesWhile(run, () => sendChanges(control, SECONDS));
  console.log(`  list at its top: ${fmt(top, SECONDS * RATE)}; late time ${ratio(top.late + 1, ref.late + 1)} the reference's`);

  // Each growth waits for the pause in scrolling: scroll to the end, then wait for the rows.
  const scroll = await framesWhile(run, () =>
    run.wd.executeAsync(`
      const el = () => document.querySelector(".member-list-rows");
      for (;;) {
        const s = window.__corvelTest.members.state();
        const n = s.items.length;
        if (n >= Math.min(s.totalItems, ${SCROLL_ROWS})) return n;
        el().scrollTop = el().scrollHeight;
        ${waitFor(`${rows} > n`, "the next rows")}
      }`),
  );
  const reached = await run.wd.executeAsync(`return ${rows};`);
  console.log(`  scrolling the window out to ${reached} rows: ${fmt(scroll)}`);

  const end = await framesWhile(run, () => sendChanges(control, SECONDS));
  console.log(`  list at its end: ${fmt(end, SECONDS * RATE)}; late time ${ratio(end.late + 1, ref.late + 1)} the reference's`);

  const burst = await framesWhile(run, () => sendBurst(control).then(() => new Promise((r) => setTimeout(r, 1000))));
  console.log(`  burst of 1,000 changes: ${fmt(burst, 1000)}`);
} catch (e) {
  console.log(`member list in the real window: n/a (${e.message.split("\n")[0]})`);
} finally {
  await run?.close().catch(() => {});
  await desk.teardown();
  platform.kill();
}
