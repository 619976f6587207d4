// Load to the first signed-in render with a stored session, in Chromium: each run loads the
// page with the refresh token of an earlier sign-in and reads the root's marks. Reference in
// the same run: the same load without a stored session, to the first signed-out render.
// Prints figures only. Run: node bench/web/signin.mjs (builds a test build first, unless
// DIST names one).
import { spawnSync } from "node:child_process";
import { resolve } from "node:path";
import { SETTINGS } from "../../tests/platform/ports.mjs";

const web = resolve(import.meta.dirname, "../../web");
const dist = process.env.DIST ?? resolve(web, "e2e/.dist-bench");
if (!process.env.DIST) {
  // A test build (page test hooks, the platform's addresses), as the browser tests make it.
  const env = { ...process.env, CORVEL_TEST_HOOKS: "ON", CORVEL_WEB_OUT_DIR: dist, ...SETTINGS };
  for (const args of [["lingui", "extract", "--clean"], ["vite", "build", "--logLevel", "error"]]) {
    if (spawnSync("npx", args, { cwd: web, env, stdio: ["ignore", "ignore", "inherit"] }).status !== 0) process.exit(1);
  }
}
process.env.CORVEL_E2E_DIST = dist;
const { launchBrowser, openPage, startStaticServer, startPlatform, control } = await import("../../web/e2e/harness.mjs");

const RUNS = Number(process.env.CORVEL_BENCH_RUNS ?? 7);
const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const fakeTest = { name: "bench", after: () => {} };

const [browser, site, platform] = await Promise.all([launchBrowser(), startStaticServer(), startPlatform()]);
try {
  await control("/reset", {});
  const mark = (page, name) =>
    page.waitForFunction((n) => performance.getEntriesByName(n).length > 0, name).then(() => page.evaluate((n) => performance.getEntriesByName(n)[0].startTime, name));

  const signedIn = [];
  const signedOut = [];
  for (let i = 0; i < RUNS; i++) {
    // A fresh sign-in each run: refresh tokens are used once.
    const first = await openPage(browser, site.origin, fakeTest);
    await first.page.goto(site.origin);
    await first.page.waitForFunction(() => window.__corvelTest?.session && !window.__corvelTest.session.state().isLoading);
    await first.page.evaluate(() => window.__corvelTest.session.login("alice@example.com", "correct-horse-9", ""));
    const stored = await first.page.evaluate(() => ({ r: localStorage.getItem("corvel_refresh_token"), s: localStorage.getItem("corvel_session_id") }));
    await first.context.close();

    const warm = await openPage(browser, site.origin, fakeTest, {
      init: `localStorage.setItem("corvel_refresh_token", ${JSON.stringify(stored.r)}); localStorage.setItem("corvel_session_id", ${JSON.stringify(stored.s)});`,
    });
    await warm.page.goto(`${site.origin}/dashboard`);
    signedIn.push(await mark(warm.page, "corvel:signed-in-render"));
    await warm.context.close();

    const cold = await openPage(browser, site.origin, fakeTest);
    await cold.page.goto(`${site.origin}/login`);
    signedOut.push(await mark(cold.page, "corvel:signed-out-render"));
    await cold.context.close();
  }
  const a = median(signedIn);
  const b = median(signedOut);
  console.log(`chromium, stored session to first signed-in render: median ${a.toFixed(1)} ms over ${RUNS} runs`);
  console.log(`reference, no session to first signed-out render: median ${b.toFixed(1)} ms; ratio ${(a / b).toFixed(2)}`);
} finally {
  await browser.close();
  site.server.close();
  platform.kill();
}
