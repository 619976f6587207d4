// Backend choice and the reachability banner in Chromium: the test build's primary and
// its built-in alternate are both served by the test platform.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { connectionSettled, control, launchBrowser, openPage, pauseClock, PORTS, startPlatform, startStaticServer, URLS } from "./harness.mjs";

const PRIMARY = URLS.rest;
const ALTERNATE = URLS.alternate;
const STRAY = URLS.stray;

let browser, site, platform, stray;
const strayHits = [];
before(async () => {
  // Stands where an http mirror would be, to prove nothing is ever sent to it.
  stray = createServer((req, res) => {
    strayHits.push(req.url);
    res.end("{}");
  });
  await new Promise((ok) => stray.listen(PORTS.stray, "127.0.0.1", ok));
  [browser, site, platform] = await Promise.all([launchBrowser(), startStaticServer(), startPlatform()]);
});
after(async () => {
  await browser?.close();
  site?.server.close();
  stray?.close();
  platform?.kill();
});

const TEXT = {
  offline: "You appear to be offline. Check your internet connection — this one is not on our end.",
  degraded: "Corvel is running but partly degraded. Some things may be slow or fail — we can see it and we are on it.",
  unreachable:
    "We cannot reach Corvel's servers right now. Your internet is working, so this is on our side or blocked on your network — it is not your account or your password.",
};
const RELOAD = "We found a backup server — reload to use it";

/**
 * A reachability check whose probes are timed on the page's stopped clock: the alternate answers
 * at once, the primary `ms` later, however busy the machine is.
 */
async function timedCheck(page, context, ms) {
  await pauseClock(page);
  let release;
  const held = new Promise((r) => (release = r));
  const hold = async (route) => {
    await held;
    await route.continue();
  };
  await context.route(`${PRIMARY}/api/status`, hold);
  const alternateRead = page.waitForEvent("requestfinished", (r) => r.url() === `${ALTERNATE}/api/status`);
  const check = page.evaluate(() => window.__corvelTest.session.checkBackendReachability());
  await alternateRead;
  // A task after the answer's end, so its probe has read the clock before it moves.
  await page.evaluate(
    () =>
      new Promise((r) => {
        const c = new MessageChannel();
        c.port1.onmessage = () => r();
        c.port2.postMessage(0);
      }),
  );
  await page.clock.fastForward(ms);
  release();
  await check;
  await context.unroute(`${PRIMARY}/api/status`, hold);
  await page.clock.resume();
}

async function load(page) {
  await page.goto(site.origin);
  await page.waitForFunction(() => window.__corvelTest?.session && window.__corvelTest.session.getReachability().state !== "checking");
}
const reach = (page) => page.evaluate(() => window.__corvelTest.session.getReachability());
const activeStored = (page) => page.evaluate(() => localStorage.getItem("corvel-active-backend"));
const banner = (page) => page.getByRole("alert").filter({ hasText: /Corvel|offline/ });

describe("backend reachability", () => {
  it("offline: the banner says so, and coming back online re-checks by itself", async (t) => {
    await control("/reset", {});
    const { page, context } = await openPage(browser, site.origin, t);
    await load(page);
    assert.equal((await reach(page)).state, "ok");
    assert.equal(await banner(page).count(), 0);
    // The page's first view fetches its code after the load event; let it arrive before the
    // network goes.
    await page.waitForLoadState("networkidle");
    await context.setOffline(true);
    await page.evaluate(() => window.__corvelTest.session.checkBackendReachability(1000));
    await banner(page).filter({ hasText: TEXT.offline }).waitFor();
    await context.setOffline(false);
    await page.waitForFunction(() => window.__corvelTest.session.getReachability().state === "ok");
    assert.equal(await banner(page).count(), 0);
  });

  it("backend unreachable while the internet works, then Retry finds it again", async (t) => {
    await control("/reset", {});
    await control("/backends", { primary: { down: true }, alternate: { down: true } });
    const { page } = await openPage(browser, site.origin, t);
    await load(page);
    await banner(page).filter({ hasText: TEXT.unreachable }).waitFor();
    assert.deepEqual(await reach(page), { state: "backend-unreachable", activeBackend: null, checkedAt: (await reach(page)).checkedAt });
    await control("/reset", {});
    await page.getByRole("button", { name: "Retry" }).click();
    await banner(page).waitFor({ state: "detached" });
  });

  it("no backend and no connectivity check: offline", async (t) => {
    await control("/reset", {});
    await control("/backends", { primary: { down: true }, alternate: { down: true }, connectivity: "down" });
    const { page } = await openPage(browser, site.origin, t);
    await load(page);
    await banner(page).filter({ hasText: TEXT.offline }).waitFor();
  });

  it("the active backend stays unless another is 75 ms faster; the new choice is stored and offered for reload", async (t) => {
    await control("/reset", {});
    const { page, context } = await openPage(browser, site.origin, t);
    await page.clock.install();
    await load(page);
    assert.deepEqual(await page.evaluate(() => window.__corvelTest.session.backend.candidates), [PRIMARY, ALTERNATE]);
    // The alternate 30 ms faster: not enough.
    await timedCheck(page, context, 30);
    assert.equal((await reach(page)).activeBackend, PRIMARY);
    assert.equal(await activeStored(page), PRIMARY);

    // Both degraded so that the banner shows; the alternate now answers far faster.
    await control("/backends", { primary: { delayMs: 400, status: "degraded" }, alternate: { delayMs: 0, status: "degraded" } });
    await page.evaluate(() => window.__corvelTest.session.checkBackendReachability());
    assert.equal((await reach(page)).activeBackend, ALTERNATE);
    assert.equal(await activeStored(page), ALTERNATE);
    assert.equal(await page.evaluate(() => window.__corvelTest.session.backend.active), PRIMARY);
    await banner(page).filter({ hasText: TEXT.degraded }).waitFor();
    await page.getByRole("button", { name: RELOAD }).click();
    await page.waitForFunction(() => window.__corvelTest?.session);
    assert.equal(await page.evaluate(() => window.__corvelTest.session.backend.active), ALTERNATE);
    assert.equal(await page.evaluate(() => window.__corvelTest.session.endpoints.AUTH_LOGIN), `${ALTERNATE}/api/auth/login`);
    await control("/reset", {});
    await page.evaluate(() => window.__corvelTest.session.checkBackendReachability());
    assert.equal(await page.getByRole("button", { name: RELOAD }).count(), 0);
  });

  it("a stored backend that is no candidate is ignored", async (t) => {
    await control("/reset", {});
    const { page } = await openPage(browser, site.origin, t, {
      init: () => localStorage.setItem("corvel-active-backend", "https://gone.example"),
    });
    await load(page);
    assert.equal(await page.evaluate(() => window.__corvelTest.session.backend.active), PRIMARY);
  });

  it("a mirror over http or on another registrable domain is never stored or probed", async (t) => {
    await control("/reset", {});
    await control("/backends", { primary: { announce: [STRAY, "https://mirror.elsewhere.example", "https://127.0.0.2"] }, alternate: { announce: [`${STRAY}/`] } });
    const { page } = await openPage(browser, site.origin, t);
    await load(page);
    await page.evaluate(() => window.__corvelTest.session.checkBackendReachability());
    assert.equal(await page.evaluate(() => localStorage.getItem("corvel-discovered-backends")), null);
    assert.deepEqual(await page.evaluate(() => window.__corvelTest.session.backend.candidates), [PRIMARY, ALTERNATE]);
    assert.deepEqual(strayHits, []);
  });

  it("a sign-in reaches only the test platform", async (t) => {
    await control("/reset", {});
    const { page } = await openPage(browser, site.origin, t);
    await load(page);
    assert.equal(await page.evaluate(() => window.__corvelTest.session.login("alice@example.com", "correct-horse-9", "")), true);
    await page.waitForSelector('[data-view="signed-in"]', { state: "attached" });
    // Everything the sign-in starts has gone out once the gateway is up and the banner gone;
    // the harness fails the test on any request to another host.
    await page.waitForFunction(() => window.__corvelTest.gateway.state().connected);
    await connectionSettled(page);
  });
});
