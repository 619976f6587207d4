// The theme switch benchmark of themes.mjs in the real window: corvel under Xvfb, driven
// through WebKitWebDriver, against the test platform.
// Run: node bench/web/themes-webkit.mjs --corvel build/src/corvel (a CORVEL_TEST_HOOKS build).
import { DesktopEnv, launchDriven, parseArgs } from "../startup/common.mjs";
import { measure, report } from "./themeCases.mjs";

const { corvel, runs: runCount = "5" } = parseArgs();
const { control, startPlatform } = await import("../../web/e2e/harness.mjs");
const platform = await startPlatform();
const runs = [];
try {
  for (let i = 0; i < Number(runCount); i++) {
    await control("/reset", {});
    const desk = await DesktopEnv.create({ name: "bench-themes" });
    try {
      const run = await launchDriven(desk, corvel);
      try {
        await run.waitLoaded();
        await run.wd.executeAsync(`
          for (let i = 0; !window.__corvelTest?.session || window.__corvelTest.session.state().isLoading; i++) {
            if (i > 400) throw new Error("the session never settled");
            await new Promise((r) => setTimeout(r, 25));
          }
          await window.__corvelTest.session.login("demo@corvel.test", "corvel-demo-2026", "");
          return true;`);
        await run.wd.navigate("app://localhost/settings");
        await run.wd.executeAsync(`
          for (let i = 0; !document.querySelector(".community-card"); i++) {
            if (i > 400) throw new Error("the themes tab never loaded");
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
  console.log(`theme switches in the real window: n/a (${e.message.split("\n")[0]})`);
} finally {
  platform.kill();
}
