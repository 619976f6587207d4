// Gateway benchmark, in Chromium against the test platform: the time from sign-in to the
// SESSION_READY processor running, and routing 10,000 injected events: first to last
// processor call (mostly transport), and the page's script time for them (the client's
// own cost). Prints figures only. Run: node bench/web/gateway.mjs after a test build
// (`npm run test:browser` in web/ leaves one in web/e2e/.dist; DIST=path for another, with
// CORVEL_E2E_PLATFORM_PORT matching the addresses it was built with).
import { loadavg } from "node:os";
import { resolve } from "node:path";

process.env.CORVEL_E2E_DIST ??= process.env.DIST ?? resolve(import.meta.dirname, "../../web/e2e/.dist");
const { control, launchBrowser, openPage, startPlatform, startStaticServer } = await import("../../web/e2e/harness.mjs");

const RUNS = 7;
const EVENTS = 10_000;
const [browser, site, platform] = await Promise.all([launchBrowser(), startStaticServer(), startPlatform()]);
const fakeTest = { name: "bench", after: () => {} };
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (xs) => `median ${median(xs).toFixed(1)} ms (min ${Math.min(...xs).toFixed(1)}, max ${Math.max(...xs).toFixed(1)})`;

// Resolves with the processor calls of `event` once there are `n` of them.
const seenAll = (page, event, n) =>
  page.evaluate(
    ([e, count]) =>
      new Promise((ok) => {
        const poll = () => {
          const got = window.__corvelTest.gateway.seen().filter((s) => s.event === e);
          if (got.length >= count) ok(got.map((s) => s.at));
          else setTimeout(poll, 5);
        };
        poll();
      }),
    [event, n],
  );

const signInToReady = [];
const connectToReady = [];
const routing = [];
const scriptMs = [];
const scriptTime = async (cdp) => (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "ScriptDuration").value * 1000;
for (let run = 0; run < RUNS; run++) {
  await control("/reset", {});
  const { page, context } = await openPage(browser, site.origin, fakeTest);
  await page.goto(site.origin);
  await page.waitForSelector('[data-view="signed-out"]', { state: "attached" });
  await page.evaluate(() => window.__corvelTest.gateway.watch("SESSION_READY", "TASK_UPDATE"));
  // The sign-in answer's handling opens the gateway, so "answered" is where the gateway's part starts.
  const { start, answered } = await page.evaluate(async () => {
    const start = performance.now();
    await window.__corvelTest.session.login("alice@example.com", "correct-horse-9", "");
    return { start, answered: performance.now() };
  });
  const [ready] = await seenAll(page, "SESSION_READY", 1);
  signInToReady.push(ready - start);
  connectToReady.push(ready - answered);

  const cdp = await context.newCDPSession(page);
  await cdp.send("Performance.enable");
  const before = await scriptTime(cdp);
  await control("/gateway/inject", { event: "TASK_UPDATE", payload: { id: "t" }, count: EVENTS });
  const at = await seenAll(page, "TASK_UPDATE", EVENTS);
  scriptMs.push((await scriptTime(cdp)) - before);
  routing.push(at[at.length - 1] - at[0]);
  await context.close();
}
console.log(`sign-in call to SESSION_READY handled: ${fmt(signInToReady)}`);
console.log(`sign-in answered (gateway connect) to SESSION_READY handled: ${fmt(connectToReady)}`);
const perEvent = (median(routing) * 1000) / EVENTS;
console.log(`${EVENTS} injected events, first to last processor call: ${fmt(routing)} (${perEvent.toFixed(1)} µs per event)`);
console.log(`${EVENTS} injected events, page script time: ${fmt(scriptMs)} (${((median(scriptMs) * 1000) / EVENTS).toFixed(1)} µs per event)`);
console.log(`load average ${loadavg().map((l) => l.toFixed(2)).join(" ")}`);
await browser.close();
site.server.close();
platform.kill();
