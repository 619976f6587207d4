// Load to the first signed-in render with a stored session, in the real program
// (WebKitGTK) under Xvfb: each run stores a fresh session of the platform, reloads the main
// window and reads the root's marks. Reference in the same run: the same reload signed
// out, to the first signed-out render. Prints figures only. Needs a build with CORVEL_TEST_HOOKS=ON (automation) whose
// addresses are the test platform's.
// Run: node bench/web/signin-webkit.mjs [--corvel build/src/corvel]
import { DesktopEnv, launchDriven, corvelBin, median, ms, parseArgs, ratio, waitFor } from "../startup/common.mjs";

const { startPlatform, control, URLS } = await import("../../web/e2e/harness.mjs");
const args = parseArgs();
const RUNS = Number(process.env.CORVEL_BENCH_RUNS ?? 5);

// Null on the page being left, which carries the flag.
const markOf = (name) => (window.__benchLeaving ? null : (performance.getEntriesByName(name)[0]?.startTime ?? null));

async function reloadAndMark(run, name) {
  await run.wd.inPage(() => {
    window.__benchLeaving = true;
    location.reload();
  });
  await waitFor(async () => (await run.wd.inPage(markOf, name)) !== null, { timeoutMs: 30_000, what: name });
  return run.wd.inPage(markOf, name);
}

const platform = await startPlatform();
const desk = await DesktopEnv.create({ name: "bench-signin" });
let run;
try {
  await control("/reset", {});
  run = await launchDriven(desk, args.corvel ?? corvelBin());
  await run.waitLoaded();
  const signedOut = [];
  const signedIn = [];
  for (let i = 0; i < RUNS; i++) {
    signedOut.push(await reloadAndMark(run, "corvel:signed-out-render"));
    // The session of a sign-in made beside the program, stored as the page stores its own.
    const login = await (await fetch(`${URLS.rest}/api/auth/login`, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ email: "alice@example.com", password: "correct-horse-9" }) })).json();
    await run.wd.inPage((r, sid) => {
      localStorage.setItem("corvel_refresh_token", r);
      localStorage.setItem("corvel_session_id", sid);
    }, login.refreshToken, login.sessionId);
    signedIn.push(await reloadAndMark(run, "corvel:signed-in-render"));
    await run.wd.inPage(() => {
      localStorage.removeItem("corvel_refresh_token");
      localStorage.removeItem("corvel_session_id");
    });
  }
  console.log("webkitgtk (corvel), load to first render:");
  console.log(`  stored session to first signed-in render: median ${ms(median(signedIn))} over ${RUNS} runs`);
  console.log(`  reference, signed out to first signed-out render: median ${ms(median(signedOut))}; ratio ${ratio(median(signedIn), median(signedOut))}`);
} finally {
  await run?.close().catch(() => {});
  await desk.teardown();
  platform.kill();
}
