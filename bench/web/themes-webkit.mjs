// The theme switch benchmark of themes.mjs in the real window: corvel under Xvfb, driven
// through WebKitWebDriver, against the test platform.
// Run: node bench/web/themes-webkit.mjs --corvel build/src/corvel (a CORVEL_TEST_HOOKS build).
import { parseArgs } from "../startup/common.mjs";
import { signInScript, webkitRuns } from "./webkitRuns.mjs";
import { measure, report } from "./themeCases.mjs";

const { corvel, runs } = parseArgs();
await webkitRuns({
  corvel,
  runs,
  name: "bench-themes",
  what: "theme switches",
  measure,
  report,
  prepare: async (run) => {
    await run.wd.executeAsync(`${signInScript("demo@corvel.test", "corvel-demo-2026")}
      return true;`);
    await run.wd.navigate("app://localhost/settings");
    await run.wd.executeAsync(`
      for (let i = 0; !document.querySelector(".community-card"); i++) {
        if (i > 400) throw new Error("the themes tab never loaded");
        await new Promise((r) => setTimeout(r, 25));
      }
      return true;`);
  },
});
