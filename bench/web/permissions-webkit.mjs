// The server-state benchmark of permissions.mjs in the real window: corvel under Xvfb,
// driven through WebKitWebDriver, against the test platform (JavaScriptCore's BigInt and
// engine differ from Chromium's). No heap figure: WebKit offers no heap reading here.
// Run: node bench/web/permissions-webkit.mjs --corvel build/src/corvel (a CORVEL_TEST_HOOKS build).
import { DesktopEnv, launchDriven, parseArgs } from "../startup/common.mjs";
import { measure, report } from "./permissionCases.mjs";

const { corvel, runs: runCount = "5" } = parseArgs();
const { control, startPlatform } = await import("../../web/e2e/harness.mjs");
const platform = await startPlatform();
const runs = [];
try {
  for (let i = 0; i < Number(runCount); i++) {
    await control("/reset", {});
    const desk = await DesktopEnv.create({ name: "bench-permissions" });
    try {
      const run = await launchDriven(desk, corvel);
      try {
        await run.waitLoaded();
        await run.wd.executeAsync(`
          for (let i = 0; !window.__corvelTest?.session || window.__corvelTest.session.state().isLoading; i++) {
            if (i > 400) throw new Error("the session never settled");
            await new Promise((r) => setTimeout(r, 25));
          }
          await window.__corvelTest.session.login("alice@example.com", "correct-horse-9", "");
          for (let i = 0; !window.__corvelTest.servers.state().readStatesHydrated; i++) {
            if (i > 400) throw new Error("SESSION_READY never hydrated");
            await new Promise((r) => setTimeout(r, 25));
          }
          return true;`);
        runs.push(await run.wd.executeAsync(`const measure = ${measure.toString()}; return await measure();`));
      } finally {
        await run.close();
      }
    } finally {
      await desk.teardown();
    }
  }
  report(runs, "WebKitGTK (corvel under Xvfb)");
} catch (e) {
  console.log(`server state in the real window: n/a (${e.message.split("\n")[0]})`);
} finally {
  platform.kill();
}
