// Session flows in Chromium against the test platform: sign-in, restore on reload,
// refresh rules, and two pages sharing tokens and sign-outs.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { URLS, control, nothingWithin, setUpRig } from "./harness.mjs";
import { totp } from "../../tests/platform/totp.mjs";
import { world } from "../../tests/platform/fixtures/world.mjs";

const rig = setUpRig({ platform: true });

const ALICE = ["alice@example.com", "correct-horse-9", ""];
const requests = (route) => control(`/requests?route=${encodeURIComponent(route)}`);
const session = (page) => page.evaluate(() => window.__corvelTest.session.state());
const stored = (page) => page.evaluate(() => ({ refresh: localStorage.getItem("corvel_refresh_token"), session: localStorage.getItem("corvel_session_id") }));
const view = (page, name) => page.waitForSelector(`[data-view="${name}"]`, { state: "attached" });

async function load(page) {
  await page.goto(rig.origin);
  await page.waitForFunction(() => window.__corvelTest?.session && !window.__corvelTest.session.state().isLoading);
}

async function signedInPage(t) {
  const opened = await rig.open(t);
  await load(opened.page);
  assert.equal(await opened.page.evaluate((a) => window.__corvelTest.session.login(...a), ALICE), true);
  await view(opened.page, "signed-in");
  return opened;
}

describe("session", () => {
  it("sign-in stores the session, and the next load restores it with exactly one refresh", async (t) => {
    await control("/reset", {});
    const { page, errors } = await signedInPage(t);
    const [login] = await requests("/api/auth/login");
    assert.equal(login.body.email, "alice@example.com");
    assert.equal(typeof login.body.fingerprint, "string");
    assert.equal(login.headers.authorization, undefined);
    const first = await stored(page);
    assert.match(first.refresh, /^rt_/);
    assert.match(first.session, /^s_/);
    assert.equal((await requests("/api/auth/refresh")).length, 0);

    await page.reload();
    await view(page, "signed-in");
    await page.waitForFunction(() => window.__corvelTest.session.state().user?.bio === "bio of alice");
    // Room for a second refresh that should not come.
    await nothingWithin(200);
    const refreshes = await requests("/api/auth/refresh");
    assert.equal(refreshes.length, 1);
    assert.equal(refreshes[0].body.refreshToken, first.refresh);
    const now = await stored(page);
    assert.notEqual(now.refresh, first.refresh);
    assert.equal(now.session, first.session);
    const s = await session(page);
    assert.equal(s.user.id, "u_alice");
    assert.ok(!JSON.stringify(await page.evaluate(() => location.href)).includes(s.jwt));
    assert.deepEqual(errors, []);
  });

  it("two open pages share a refresh and a sign-out", async (t) => {
    await control("/reset", {});
    const { page: one, context } = await signedInPage(t);
    const two = await context.newPage();
    await load(two);
    await view(two, "signed-in");
    assert.equal((await requests("/api/auth/refresh")).length, 1);
    // A refresh on one page reaches the other, which then does not rotate again.
    const fresh = await one.evaluate(() => window.__corvelTest.session.refreshAccessToken());
    assert.ok(fresh);
    await two.waitForFunction((tk) => window.__corvelTest.session.state().jwt === tk, fresh);
    assert.equal(await two.evaluate(() => window.__corvelTest.session.refreshAccessToken()), fresh);
    assert.equal((await requests("/api/auth/refresh")).length, 2);
    const tokenTwo = fresh;

    const sessionId = (await stored(two)).session;
    await two.evaluate(() => window.__corvelTest.session.logout());
    await view(two, "signed-out");
    await view(one, "signed-out");
    const [logout] = await requests("/api/auth/logout");
    assert.equal(logout.body.sessionId, sessionId);
    assert.equal(logout.headers.authorization, `Bearer ${tokenTwo}`);
    assert.deepEqual(await stored(one), { refresh: null, session: null });
    assert.equal((await requests("/api/auth/logout")).length, 1);
  });

  it("a 401 is retried once with the new bearer; a second 401 fails with that response and keeps the session", async (t) => {
    await control("/reset", {});
    const { page } = await signedInPage(t);
    // The test's own profile requests carry a mark; the refusals are for them, not for the page's own.
    const mine = async () => (await requests("/get_profile")).filter((r) => r.query.via === "test");
    const refuse = (message) => control("/scenario", { route: "/get_profile", query: { via: "test" }, status: 401, times: 1, body: { success: false, error: "TOKEN_EXPIRED", message } });
    const profile = () =>
      page.evaluate(() => {
        const s = window.__corvelTest.session;
        return s.apiFetch(`${s.endpoints.USER_PROFILE}?userId=u_alice&via=test`);
      });
    await refuse("expired");
    const ok = await profile();
    assert.equal(ok.ok, true);
    assert.equal(ok.value.user.id, "u_alice");
    const calls = await mine();
    assert.equal(calls.length, 2);
    assert.notEqual(calls[0].headers.authorization, calls[1].headers.authorization);
    assert.equal(calls[1].headers.authorization, `Bearer ${(await session(page)).jwt}`);
    assert.equal((await requests("/api/auth/refresh")).length, 1);

    await refuse("second");
    await refuse("first");
    const failed = await profile();
    assert.deepEqual(failed, {
      ok: false,
      error: { name: "ApiError", message: "second", status: 401, body: { success: false, error: "TOKEN_EXPIRED", message: "second" } },
    });
    assert.equal((await session(page)).isAuthenticated, true);
    await view(page, "signed-in");
  });

  for (const [name, arrange] of [
    ["429", () => control("/scenario", { route: "/api/auth/refresh", status: 429, times: 1, body: { success: false, error: "HTTP 429" } })],
    ["503", () => control("/scenario", { route: "/api/auth/refresh", status: 503, times: 1, body: { success: false, error: "SERVICE_UNAVAILABLE" } })],
    ["a network failure", (page) => page.context().route("**/api/auth/refresh", (r) => r.abort())],
  ]) {
    it(`a refresh failing with ${name} keeps the session`, async (t) => {
      await control("/reset", {});
      const { page } = await signedInPage(t);
      const kept = await stored(page);
      await arrange(page);
      assert.equal(await page.evaluate(() => window.__corvelTest.session.refreshAccessToken()), null);
      assert.deepEqual(await stored(page), kept);
      assert.equal((await session(page)).isAuthenticated, true);
    });
  }

  it("a definitive refresh rejection signs out locally and clears the stored session", async (t) => {
    await control("/reset", {});
    const { page } = await signedInPage(t);
    await control("/auth/config", { reuse: "invalid" });
    // Another client used this refresh token first: the platform now refuses it outright.
    const token = (await stored(page)).refresh;
    await fetch(`${URLS.rest}/api/auth/refresh`, {
      method: "POST",
      body: JSON.stringify({ refreshToken: token }),
    });
    assert.equal(await page.evaluate(() => window.__corvelTest.session.refreshAccessToken()), null);
    await view(page, "signed-out");
    assert.deepEqual(await stored(page), { refresh: null, session: null });
    assert.equal((await requests("/api/auth/logout")).length, 0);
  });

  it("a refresh answered SESSION_REVOKED signs out, and the other page follows", async (t) => {
    await control("/reset", {});
    const { page: one, context } = await signedInPage(t);
    const two = await context.newPage();
    await load(two);
    await view(two, "signed-in");
    await control("/auth/revoke", {});
    assert.equal(await two.evaluate(() => window.__corvelTest.session.refreshAccessToken()), null);
    const answers = await requests("/api/auth/refresh");
    assert.equal(answers.length, 2);
    await view(two, "signed-out");
    await view(one, "signed-out");
    assert.deepEqual(await stored(one), { refresh: null, session: null });
  });

  it("a stored refresh token another client already used is a definitive rejection at start-up", async (t) => {
    await control("/reset", {});
    const { page } = await signedInPage(t);
    await control("/auth/config", { reuse: "invalid" });
    const token = (await stored(page)).refresh;
    await fetch(`${URLS.rest}/api/auth/refresh`, { method: "POST", body: JSON.stringify({ refreshToken: token }) });
    await page.reload();
    await view(page, "signed-out");
    assert.deepEqual(await stored(page), { refresh: null, session: null });
  });

  it("two-factor, unverified e-mail and pending deletion answers, and the restore", async (t) => {
    await control("/reset", {});
    const { page } = await rig.open(t);
    await load(page);
    const call = (fn, ...args) => page.evaluate(([fn, args]) => window.__corvelTest.session[fn](...args), [fn, args]);

    await control("/auth/config", { loginMode: "EMAIL_NOT_VERIFIED" });
    assert.deepEqual(await call("login", ...ALICE), { emailNotVerified: true, email: ALICE[0], message: "Verify your email first." });

    await control("/auth/config", { loginMode: "ACCOUNT_PENDING_DELETION" });
    const pending = await call("login", ...ALICE);
    assert.deepEqual(pending, {
      accountPendingDeletion: true,
      email: ALICE[0],
      restoreToken: "restore_u_alice",
      hardDeleteAt: "2027-01-01T00:00:00.000Z",
      message: "This account is scheduled for deletion.",
    });
    assert.equal((await session(page)).isAuthenticated, false);
    assert.equal(await call("restoreAccount", pending.restoreToken), true);
    await view(page, "signed-in");
    await call("logout");
    await view(page, "signed-out");

    await control("/auth/config", { loginMode: null });
    const guarded = world.users.find((u) => u.id === "u_mfa");
    const creds = [guarded.email, guarded.password];
    const mfa = await call("login", ...creds, "");
    assert.deepEqual(mfa, { requires2FA: true, email: creds[0], password: creds[1], userId: "u_mfa", error: "2FA verification required" });
    const wrong = await page.evaluate(
      (c) => window.__corvelTest.session.completeMFALogin(c[0], c[1], "", "000000").catch((e) => ({ message: e.message, code: e.code })),
      creds,
    );
    assert.deepEqual(wrong, { message: "Invalid two-factor code", code: "INVALID_TOTP" });
    assert.equal(await call("completeMFALogin", ...creds, "", totp(guarded.totpSecret)), true);
    await view(page, "signed-in");
    assert.equal((await session(page)).user.mfa, true);
  });
});
