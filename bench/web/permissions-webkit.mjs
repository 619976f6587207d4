// The server-state benchmark of permissions.mjs in the real window: corvel under Xvfb,
// driven through WebKitWebDriver, against the test platform (JavaScriptCore's BigInt and
// engine differ from Chromium's). No heap figure: WebKit offers no heap reading here.
// Run: node bench/web/permissions-webkit.mjs --corvel build/src/corvel (a CORVEL_TEST_HOOKS build).
import { parseArgs } from "../startup/common.mjs";
import { signInScript, webkitRuns } from "./webkitRuns.mjs";
import { measure, report } from "./permissionCases.mjs";

const { corvel, runs } = parseArgs();
await webkitRuns({
  corvel,
  runs,
  name: "bench-permissions",
  what: "server state",
  measure,
  report,
  prepare: async (run) => {
    await run.wd.executeAsync(`${signInScript("alice@example.com", "correct-horse-9")}
      for (let i = 0; !window.__corvelTest.servers.state().readStatesHydrated; i++) {
        if (i > 400) throw new Error("SESSION_READY never hydrated");
        await new Promise((r) => setTimeout(r, 25));
      }
      return true;`);
  },
});
