// The main page's root in Chromium against the test platform: splash limit, start-up error,
// server preview, deep links, quick switcher, welcome flow and birth-year prompt.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { bridgeOf, control, frames, nothingWithin, pauseClock, pushedAddresses, recordPushes, setUpRig, until, URLS } from "./harness.mjs";

const rig = setUpRig({ platform: true });

const ALICE = ["alice@example.com", "correct-horse-9", ""];
const requests = (route) => control(`/requests?route=${encodeURIComponent(route)}`);
const view = (page, name) => page.waitForSelector(`[data-view="${name}"]`, { state: "attached" });
const path = (page) => page.evaluate(() => location.pathname + location.search);
const status = (s) => control("/auth/config", { status: { emailVerified: true, featureTourPending: false, needsBirthYear: false, ...s } });

async function signIn(page) {
  await page.goto(rig.origin);
  await page.waitForFunction(() => window.__corvelTest?.session && !window.__corvelTest.session.state().isLoading);
  assert.equal(await page.evaluate((a) => window.__corvelTest.session.login(...a), ALICE), true);
  await view(page, "signed-in");
}

describe("start-up", () => {
  it("a restore slower than 5 s stops holding the splash; the page shows once the store settles", async (t) => {
    await control("/reset", {});
    await control("/scenario", { route: "/api/auth/refresh", delayMs: 8000, status: 401, body: { success: false, error: "INVALID_REFRESH_TOKEN" } });
    const { page, errors } = await rig.open(t, {
      init: () => {
        localStorage.setItem("corvel_refresh_token", "rt_slow");
        // Records when the page asks the splash to go (it then fades out on its own).
        let splash;
        Object.defineProperty(window, "__corvelSplash", {
          configurable: true,
          get: () => splash,
          set: (v) => {
            splash = { ...v, hide: () => ((window.__splashHidden = true), v.hide()) };
          },
        });
      },
    });
    // The hold is timed on the page's clock, stopped once the root has drawn. The root starts
    // the hold as it marks its first render, which is noted on that clock.
    await page.clock.install();
    await page.context().addInitScript(() => {
      const mark = performance.mark.bind(performance);
      performance.mark = (name, ...rest) => ((name === "corvel:root-render" && (window.__mountedAt ??= Date.now())), mark(name, ...rest));
    });
    await page.goto(`${rig.origin}/dashboard`);
    const hidden = () => page.evaluate(() => window.__splashHidden === true);
    await until("the root drawn", () => page.evaluate(() => window.__mountedAt !== undefined));
    await pauseClock(page);
    await page.clock.runFor(4_900 - (await page.evaluate(() => Date.now() - window.__mountedAt)));
    assert.equal(await hidden(), false, "held 4.9 s after mount");
    await page.clock.runFor(200);
    await until("the splash let go", hidden);
    await page.clock.resume();
    assert.equal(await page.locator('[data-view="loading"]').count(), 1);
    assert.equal(await path(page), "/dashboard");
    await view(page, "signed-out");
    assert.equal(await path(page), "/login");
    assert.deepEqual(errors, []);
  });

  it("a failing start-up step shows the error screen, whose Retry reloads", async (t) => {
    await control("/reset", {});
    const { page } = await rig.open(t);
    let blocked = 0;
    await page.route(/\/assets\/cacheManager-[^/]*\.js$/, (route) => (blocked++ < 1 ? route.abort() : route.continue()));
    await page.goto(rig.origin);
    const alert = page.getByRole("alert").filter({ hasText: "Corvel could not start" });
    await alert.waitFor();
    assert.equal(await page.locator('[data-view="error"]').count(), 1);
    await page.getByRole("button", { name: "Retry" }).click();
    await view(page, "signed-out");
    assert.equal(blocked, 2);
  });
});

describe("server preview (signed out)", () => {
  it("on the website the page leaves for the preview site", async (t) => {
    await control("/reset", {});
    const { page } = await rig.open(t, { desktop: false });
    await page.goto(`${rig.origin}/servers/7/channels/9`);
    await page.waitForURL(`${URLS.rest}/preview/server/7`);
  });

  it("in the shell the address goes to the browser once and the window shows the sign-in page", async (t) => {
    await control("/reset", {});
    const { page } = await rig.open(t);
    await page.goto(`${rig.origin}/servers/7/channels/9`);
    await view(page, "signed-out");
    await page.waitForFunction(() => location.pathname === "/login");
    const opens = async () => (await bridgeOf(page).calls()).filter((c) => c.command === "plugin:shell|open");
    await until("the browser opened", async () => (await opens()).length > 0);
    // Room for a second opening that should not come.
    await nothingWithin(200);
    const opened = await opens();
    assert.deepEqual(opened, [{ command: "plugin:shell|open", args: { path: `${URLS.rest}/preview/server/7` } }]);
    assert.equal(new URL(page.url()).origin, rig.origin);
  });
});

describe("deep links", () => {
  it("the launch link opens once; a second launch's same link does nothing, a new one navigates", async (t) => {
    await control("/reset", {});
    const { page } = await rig.open(t, {
      init: () => {
        window.__bridgeHandlers["plugin:deep-link|get_current"] = () => ["corvel://channels/s_hq/c_hq_general?n=1"];
      },
    });
    await signIn(page);
    await page.reload();
    await view(page, "signed-in");
    await page.waitForFunction(() => location.pathname === "/servers/s_hq/channels/c_hq_general");
    await page.evaluate(() => history.pushState(null, "", "/dashboard"));
    const bridge = bridgeOf(page);
    await bridge.deliver("deep-link://new-url", ["corvel://channels/s_hq/c_hq_general?n=1"]);
    // Room for a navigation that should not come.
    await nothingWithin(200);
    assert.equal(await path(page), "/dashboard");
    await bridge.deliver("deep-link://new-url", ["corvel://dm/u%2Fbob", "corvel://invite/x"]);
    await page.waitForFunction(() => location.pathname === "/dm/u%2Fbob");
    await bridge.deliver("deep-link://new-url", ["corvel://nowhere/1"]);
    await page.waitForFunction(() => location.pathname === "/dashboard");
  });
});

describe("quick switcher", () => {
  it("searches from the third character, once per pause, and opens a result", async (t) => {
    await control("/reset", {});
    const { page, errors } = await rig.open(t);
    await page.clock.install();
    await signIn(page);
    await page.keyboard.press("Control+k");
    const dialog = page.getByRole("dialog", { name: "Quick Switcher" });
    await dialog.waitFor();
    const input = dialog.getByPlaceholder("Where would you like to go?");
    // Without a query the first servers show as "Recent".
    await dialog.getByText("Recent", { exact: true }).waitFor();
    // From here the search's pauses run on the page's clock, stopped between the test's steps.
    await pauseClock(page);
    await input.pressSequentially("ge", { delay: 50 });
    // A search let out would arrive within the real wait.
    await page.clock.runFor(600);
    await nothingWithin(200);
    assert.equal((await requests("/api/search/global")).length, 0);
    await input.press("n");
    // The local results show at once; the search leaves 300 ms after the last key.
    await page.clock.runFor(250);
    await nothingWithin(200);
    assert.equal((await requests("/api/search/global")).length, 0, "not before the pause");
    await page.clock.runFor(100);
    const sent = await until("the search", async () => {
      const r = await requests("/api/search/global");
      return r.length > 0 && r;
    });
    assert.deepEqual(sent.map((r) => r.query.q), ["gen"]);
    const types = () => dialog.locator("[role=option]").evaluateAll((rows) => rows.map((r) => r.dataset.type));
    await until("the remote results", async () => (await types()).length === 3);
    assert.deepEqual(await types(), ["server", "channel", "channel"]);

    // A newer keystroke cancels the older search: only the last query's answer is shown.
    await control("/scenario", { route: "/api/search/global", delayMs: 800, times: 1, body: { results: [{ id: "stale", type: "server", name: "Stale" }] } });
    const done = [];
    page.on("requestfinished", (r) => done.push(new URL(r.url()).searchParams.get("q")));
    page.on("requestfailed", (r) => done.push(new URL(r.url()).searchParams.get("q")));
    const searched = async () => (await requests("/api/search/global")).map((r) => r.query.q);
    await input.fill("gentle");
    await page.clock.runFor(450);
    await until("the search for gentle", async () => (await searched()).includes("gentle"));
    await input.fill("general");
    await page.clock.runFor(400);
    // Both answered or dropped, the held one last.
    await until("both searches over", () => done.includes("gentle") && done.includes("general"));
    await page.clock.resume();
    await frames(page);
    assert.deepEqual(await searched(), ["gen", "gentle", "general"]);
    assert.equal(await dialog.getByText("Stale").count(), 0);
    assert.equal(await dialog.locator("[role=option]").count(), 2);

    await input.fill("gentle");
    await dialog.locator('[role=option][data-type="server"]').waitFor();
    // The server's address gives way to its first channel's at once, so the pushed one is read.
    await recordPushes(page);
    await input.press("Enter");
    await until("the server page", async () => (await pushedAddresses(page)).includes("/servers/s_guild"));
    assert.equal(await dialog.count(), 0);
    assert.deepEqual(errors, []);
  });
});

describe("welcome flow", () => {
  const DIALOG = { name: "What makes Corvel special" };

  it("Escape closes it for good and tells the platform", async (t) => {
    await control("/reset", {});
    await status({ featureTourPending: true });
    const { page } = await rig.open(t);
    await signIn(page);
    const dialog = page.getByRole("dialog", DIALOG);
    await dialog.getByText("Pick your language").waitFor();
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    await until("the closing sent", async () => (await requests("/api/auth/complete-onboarding")).length > 0);
    assert.equal((await requests("/api/auth/complete-onboarding")).length, 1);
    assert.equal(await page.evaluate(() => localStorage.getItem("corvel-feature-tour-seen:u_alice")), "1");
  });

  it("with the device's flag alone nothing shows, and the closing is sent", async (t) => {
    await control("/reset", {});
    await status({ featureTourPending: true });
    const { page } = await rig.open(t, { init: () => localStorage.setItem("corvel-feature-tour-seen:u_alice", "1") });
    await signIn(page);
    await until("the closing sent", async () => (await requests("/api/auth/complete-onboarding")).length > 0);
    assert.equal((await requests("/api/auth/complete-onboarding")).length, 1);
    assert.equal(await page.getByRole("dialog", DIALOG).count(), 0);
  });

  it("a chosen pack carries its language into the suggestions: six servers, then the tour", async (t) => {
    await control("/reset", {});
    await status({ featureTourPending: true });
    const { page } = await rig.open(t);
    await signIn(page);
    const dialog = page.getByRole("dialog", DIALOG);
    await dialog.locator('[data-code="es"]').click();
    await dialog.getByText("Find your people").waitFor();
    const [join] = await requests("/api/onboarding/auto-join");
    assert.deepEqual(join.body, { lang: "es" });
    const [suggest] = await requests("/api/onboarding/servers");
    assert.deepEqual(suggest.query, { lang: "es" });
    assert.equal(await dialog.locator("[data-server]").count(), 6);
    await dialog.getByRole("button", { name: "Continue" }).click();
    await dialog.getByText(/· 01\/06$/).waitFor();
    await page.keyboard.press("ArrowRight");
    await dialog.getByText(/· 02\/06$/).waitFor();
  });
});

describe("birth-year prompt", () => {
  it("refuses a future year, asks first for one under 13, and the platform's 403 signs out", async (t) => {
    await control("/reset", {});
    await status({ needsBirthYear: true });
    const { page } = await rig.open(t);
    await signIn(page);
    const dialog = page.getByRole("dialog", { name: "Confirm your age" });
    const field = dialog.getByPlaceholder("YYYY");
    await field.fill("2030");
    await dialog.getByRole("button", { name: "Confirm" }).click();
    await dialog.getByText("Please enter the year you were born.").waitFor();
    assert.equal((await requests("/api/users/@me/birth-year")).length, 0);
    const young = String(new Date().getFullYear() - 12);
    await field.fill(young);
    await dialog.getByRole("button", { name: "Confirm" }).click();
    const ask = page.getByRole("dialog", { name: "Are you under 13?" });
    await ask.getByText(`Born in ${young} means you're under 13.`, { exact: false }).waitFor();
    await ask.getByRole("button", { name: `Confirm ${young}` }).click();
    await view(page, "signed-out");
    const [put] = await requests("/api/users/@me/birth-year");
    assert.deepEqual(put.body, { birthYear: Number(young) });
    await page.getByText("Corvel is for people aged 13 and over", { exact: false }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem("corvel_refresh_token")), null);
  });
});
