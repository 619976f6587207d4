// Server state and rights benchmark, in Chromium against the test platform: SESSION_READY
// hydration of 100 servers (one with 500 channels, 250 roles and 20 overwrites per
// channel), that server's recomputation after one PERMISSION_UPDATE, 10,000 checkPermission
// lookups, computePermissions over 10,000 members' role lists, 1,000 CHANNEL_UPDATE events
// into the big server, and the heap after 1,000 PERMISSION_UPDATEs with the permission
// query of each version kept (it is never collected). Each figure comes with a reference
// measured in the same page and run (a structured clone of the same payload, plain Map
// lookups, array copies, the heap without the kept queries), so the ratios compare across
// machines. Prints figures only. Run: node bench/web/permissions.mjs after a test build
// (`npm run test:browser` in web/ leaves one in web/e2e/.dist; DIST=path for another).
import { resolve } from "node:path";

process.env.CORVEL_E2E_DIST ??= process.env.DIST ?? resolve(import.meta.dirname, "../../web/e2e/.dist");
const { control, launchBrowser, openPage, startPlatform, startStaticServer } = await import("../../web/e2e/harness.mjs");
const { measure, report } = await import("./permissionCases.mjs");

const RUNS = Number(process.env.CORVEL_BENCH_RUNS ?? 5);
const [browser, site, platform] = await Promise.all([launchBrowser(), startStaticServer(), startPlatform()]);
const fakeTest = { name: "bench", after: () => {} };
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The heap after 1,000 updates, with and without each version's kept query.
async function heapAfterUpdates(page, cdp, keepQueries) {
  const heap = async () => {
    await cdp.send("HeapProfiler.collectGarbage");
    return (await cdp.send("Runtime.getHeapUsage")).usedSize;
  };
  const before = await heap();
  await page.evaluate(async (keep) => {
    const T = window.__corvelTest;
    const qc = T.eventRouter.getContext().queryClient;
    for (let i = 0; i < 1000; i++) {
      T.eventRouter.dispatch("PERMISSION_UPDATE", { serverId: "s_big", reason: "role_updated", myRoleIds: ["r5", `r${100 + (i % 100)}`] });
      if (keep) {
        const version = T.permissions.store.getState()._permCacheVersion;
        await qc.fetchQuery({ queryKey: ["permissions", "server", "s_big", version], queryFn: () => T.permissions.serverPermissionData("s_big"), staleTime: Infinity, gcTime: Infinity });
      }
    }
  }, keepQueries);
  return (await heap()) - before;
}

const runs = [];
const heaps = { kept: [], none: [] };
for (let run = 0; run < RUNS; run++) {
  await control("/reset", {});
  const { page, context } = await openPage(browser, site.origin, fakeTest);
  await page.goto(site.origin);
  await page.waitForFunction(() => window.__corvelTest?.session && !window.__corvelTest.session.state().isLoading);
  await page.evaluate(() => window.__corvelTest.session.login("alice@example.com", "correct-horse-9", ""));
  await page.waitForFunction(() => window.__corvelTest.servers.state().readStatesHydrated);
  runs.push(await page.evaluate(measure));
  const cdp = await context.newCDPSession(page);
  heaps[run % 2 ? "kept" : "none"].push(await heapAfterUpdates(page, cdp, run % 2 === 1));
  await context.close();
}

report(runs, "chromium");
const mb = (xs) => (median(xs) / 2 ** 20).toFixed(2);
if (heaps.kept.length && heaps.none.length) {
  console.log(`heap growth after 1,000 PERMISSION_UPDATEs: ${mb(heaps.kept)} MiB with each version's query kept, ${mb(heaps.none)} MiB without (${(median(heaps.kept) / Math.max(1, median(heaps.none))).toFixed(1)}×)`);
}
await browser.close();
site.server.close();
platform.kill();
