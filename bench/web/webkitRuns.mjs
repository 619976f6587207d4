// The real-window half of a web benchmark: corvel under Xvfb, driven through WebKitWebDriver,
// against the test platform, reset before each run. `prepare(run)` brings the page to where
// `measure` (page code) runs; `report` prints what the runs measured.
import { DesktopEnv, launchDriven } from "../startup/common.mjs";

export async function webkitRuns({ corvel, runs: runCount = "5", name, prepare, measure, report, what }) {
  const { control, startPlatform } = await import("../../web/e2e/harness.mjs");
  const platform = await startPlatform();
  const runs = [];
  try {
    for (let i = 0; i < Number(runCount); i++) {
      await control("/reset", {});
      const desk = await DesktopEnv.create({ name });
      try {
        const run = await launchDriven(desk, corvel);
        try {
          await run.waitLoaded();
          await prepare(run);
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
    console.log(`${what} in the real window: n/a (${e.message.split("\n")[0]})`);
  } finally {
    platform.kill();
  }
}

/** Page code for `executeAsync`: waits for the session to settle, then signs the account in. */
export function signInScript(email, password) {
  return `
      for (let i = 0; !window.__corvelTest?.session || window.__corvelTest.session.state().isLoading; i++) {
        if (i > 400) throw new Error("the session never settled");
        await new Promise((r) => setTimeout(r, 25));
      }
      await window.__corvelTest.session.login(${JSON.stringify(email)}, ${JSON.stringify(password)}, "");`;
}
