// The password, two-factor, session and account-deletion tabs in Chromium against the test
// platform: codes computed from the enrolment's secret, sessions signed out from another
// device, and deletions of throwaway accounts so the demo account stays as it is.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { URLS, control, navigateInPage, setUpRig, signIn, until } from "./harness.mjs";
import { totp } from "../../tests/platform/totp.mjs";

const rig = setUpRig({ platform: true });
const DEMO = ["demo@corvel.test", "corvel-demo-2026", ""];

// The one place that knows how a tab is opened.
const openTab = (page, tab) => navigateInPage(page, `/settings?tab=${tab}`);

async function signedInAt(t, tab, account = DEMO) {
  const opened = await rig.open(t);
  await opened.page.goto(rig.origin);
  await signIn(opened.page, account);
  await openTab(opened.page, tab);
  await opened.page.waitForSelector(`[data-settings-tab="${tab}"]`);
  return opened;
}

const toast = (page, text) => page.waitForSelector(`[data-sonner-toast]:has-text("${text}")`);
const requests = async (route, method) => (await control(`/requests?route=${encodeURIComponent(route)}`)).filter((r) => !method || r.method === method);
const rest = (path, body, token) =>
  fetch(`${URLS.rest}${path}`, {
    method: body === undefined ? "GET" : "POST",
    headers: { "Content-Type": "application/json", ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  }).then((r) => r.json());
const login = (email, password, totpCode) => rest("/api/auth/login", { email, password, captchaToken: "", fingerprint: "x", ...(totpCode ? { totpCode } : {}) });

/** A fresh account that owns `servers` servers of its own. */
async function throwaway(name, servers = 0) {
  const account = { email: `${name}@corvel.test`, password: "Throwaway-pass-1" };
  const made = await rest("/api/auth/register", { name, username: name, ...account, captchaToken: "", fingerprint: "x", birthYear: 1990 });
  assert.ok(made.accessToken, JSON.stringify(made));
  for (let i = 1; i <= servers; i++) assert.ok((await rest("/create_server", { name: `${name} server ${i}` }, made.accessToken)).success);
  return [account.email, account.password, ""];
}

describe("sessions", () => {
  it("lists the current session first, pages by ten, names regions and Tor, and signs one out", async (t) => {
    await control("/reset", {});
    const day = 86_400_000;
    const others = Array.from({ length: 11 }, (_, i) => ({
      userAgent: i === 0 ? "Mozilla/5.0 (Windows NT 10.0; rv:133.0) Gecko/20100101 Firefox/133.0" : `Agent ${i}`,
      ipAddress: `10.0.0.${i + 1}`,
      country: ["T1", "", "de"][i] ?? "fr",
      createdAt: new Date(Date.now() - (i + 1) * day).toISOString(),
    }));
    await control("/auth/sessions/add", { userId: "u_demo", sessions: others });
    const { page } = await signedInAt(t, "sessions");

    const rows = page.locator(".security-session");
    await until("twelve sessions", async () => (await page.locator('[data-testid="sessions-range"]').textContent().catch(() => ""))?.includes("of 12"));
    assert.equal(await page.locator('[data-testid="sessions-range"]').textContent(), "Showing 1–10 of 12 sessions");
    assert.equal(await rows.count(), 10);
    const first = rows.first();
    assert.match(await first.textContent(), /Current/);
    assert.equal(await first.locator('button:has-text("Log out")').count(), 0);
    const current = await page.evaluate(() => localStorage.getItem("corvel_session_id"));
    assert.equal(await first.getAttribute("data-session-id"), current);
    // The newest other session comes next: a day old, Firefox on Windows, over Tor.
    const second = rows.nth(1);
    assert.match(await second.textContent(), /Firefox on Windows/);
    assert.match(await second.textContent(), /Tor network · 10\.0\.0\.1 · yesterday/);
    assert.match(await rows.nth(2).textContent(), /Unknown Location/);
    assert.match(await rows.nth(3).textContent(), /Germany/);
    assert.match(await page.locator(".security-paging").textContent(), /Page 1 of 2/);

    await page.click('button:has-text("Next")');
    await until("page two", async () => (await rows.count()) === 2);
    assert.match(await page.locator(".security-paging").textContent(), /Page 2 of 2/);
    const gone = await rows.last().getAttribute("data-session-id");
    await rows.last().locator('button:has-text("Log out")').click();
    await toast(page, "Session logged out successfully");
    await until("the row gone", async () => (await rows.count()) === 1);
    assert.equal(await page.locator(`[data-session-id="${gone}"]`).count(), 0);
    // Eleven left: the paging line stays, the list was not loaded again.
    assert.equal(await page.locator('[data-testid="sessions-range"]').textContent(), "Showing 11–11 of 11 sessions");
    assert.equal((await requests("/api/auth/sessions", "GET")).length, 2);
    assert.equal((await control("/auth/sessions"))[gone].revoked, true);
  });

  it("signing out another device ends that device's session through the gateway", async (t) => {
    await control("/reset", {});
    const other = await rig.open(t);
    await other.page.goto(rig.origin);
    await signIn(other.page, DEMO);
    const otherId = await other.page.evaluate(() => localStorage.getItem("corvel_session_id"));

    const { page } = await signedInAt(t, "sessions");
    const row = page.locator(`.security-session[data-session-id="${otherId}"]`);
    await row.locator('button:has-text("Log out")').click();
    await toast(page, "Session logged out successfully");
    await other.page.waitForFunction(() => !window.__corvelTest.session.state().isAuthenticated);
    await other.page.waitForURL(/\/login/);
    // This page's own session is untouched.
    assert.equal(await page.evaluate(() => window.__corvelTest.session.state().isAuthenticated), true);
  });

  it("another account's session cannot be signed out", async () => {
    await control("/reset", {});
    const alice = await login("alice@example.com", "correct-horse-9");
    const demo = await login(DEMO[0], DEMO[1]);
    const res = await fetch(`${URLS.rest}/api/auth/sessions/${alice.sessionId}`, { method: "DELETE", headers: { Authorization: `Bearer ${demo.accessToken}` } });
    assert.equal(res.status, 404);
    assert.equal((await control("/auth/sessions"))[alice.sessionId].revoked, false);
    const listed = await rest("/api/auth/sessions", undefined, demo.accessToken);
    assert.deepEqual(listed.sessions.map((s) => s.sessionId), [demo.sessionId]);
  });

  it("Logout All revokes every session and ends on the sign-in page", async (t) => {
    await control("/reset", {});
    await control("/auth/sessions/add", { userId: "u_demo", sessions: [{ userAgent: "Agent" }] });
    const { page } = await signedInAt(t, "sessions");
    await page.waitForSelector(".security-session >> nth=1");
    await page.click('button:has-text("Logout All")');
    await page.waitForURL(/\/login$/);
    await toast(page, "Logged out from all sessions");
    const mine = Object.values(await control("/auth/sessions")).filter((s) => s.userId === "u_demo");
    assert.ok(mine.length >= 2 && mine.every((s) => s.revoked), JSON.stringify(mine));
  });

  it("a failed load says so and a failed sign-out keeps the row", async (t) => {
    await control("/reset", {});
    await control("/auth/sessions/add", { userId: "u_demo", sessions: [{ userAgent: "Agent" }] });
    const { page } = await signedInAt(t, "sessions");
    const rows = page.locator(".security-session");
    await until("two rows", async () => (await rows.count()) === 2);
    await control("/scenario", { route: `/api/auth/sessions/${await rows.nth(1).getAttribute("data-session-id")}`, method: "DELETE", status: 500, body: { message: "boom" } });
    await rows.nth(1).locator('button:has-text("Log out")').click();
    await toast(page, "Failed to logout session");
    assert.equal(await rows.count(), 2);

    await control("/scenario", { route: "/api/auth/sessions", method: "GET", status: 500, body: { message: "boom" } });
    await page.click('button:has-text("Refresh")');
    await toast(page, "Failed to load sessions");
  });
});

describe("two-factor sign-in", () => {
  it("enrols with a code from the secret, shows the codes once, regenerates them and turns off with a backup code", async (t) => {
    await control("/reset", {});
    const { page } = await signedInAt(t, "password");
    const badge = page.locator('[data-testid="totp-badge"]');
    await until("status loaded", async () => (await requests("/api/auth/totp/status")).length > 0);
    assert.equal(await badge.textContent(), "Disabled");

    await page.click('button:has-text("Enable 2FA")');
    const qr = page.locator('img[alt="2FA QR code"]');
    await qr.waitFor();
    assert.match(await qr.getAttribute("src"), /^data:image\/png;base64,/);
    assert.equal(await qr.evaluate((img) => img.naturalWidth), 256);
    const secret = (await page.locator('[data-testid="totp-secret"]').textContent()).trim();
    const enrolled = (await requests("/api/auth/totp/enroll")).length;
    assert.equal(enrolled, 1);

    const verify = page.locator('button:has-text("Verify & Enable")');
    const field = page.getByLabel("Verification Code");
    await field.fill("12ab34");
    assert.equal(await field.inputValue(), "1234");
    assert.equal(await verify.isDisabled(), true);
    await field.fill(totp(secret));
    await verify.click();
    await toast(page, "2FA enabled! Save your recovery codes.");

    const dialog = page.locator(".security-codes-dialog");
    await dialog.waitFor();
    const codes = (await dialog.locator('[data-testid="recovery-codes"] li').allTextContents()).map((c) => c.trim());
    assert.equal(codes.length, 10);
    const done = dialog.locator('button:has-text("Done")');
    assert.equal(await done.isDisabled(), true);
    // Escape does not close it either.
    await page.keyboard.press("Escape");
    assert.equal(await dialog.isVisible(), true);
    await dialog.getByLabel("I've saved these codes somewhere safe.").check();
    await done.click();
    await dialog.waitFor({ state: "detached" });
    assert.equal(await badge.textContent(), "Enabled");
    assert.equal(await page.locator('[data-testid="recovery-count"]').textContent(), "10 codes left");
    // The codes are gone from the page, and the platform now asks for a code at sign-in.
    assert.equal(await page.locator(`text=${codes[0]}`).count(), 0);
    assert.equal((await login(DEMO[0], DEMO[1])).requires2FA, true);

    await page.click('button:has-text("Generate new recovery codes")');
    const regen = page.locator('.modal:has-text("This invalidates your existing recovery codes")');
    await regen.getByLabel("Authenticator code").fill(totp(secret));
    await regen.locator('button:has-text("Generate")').click();
    await toast(page, "New recovery codes generated. Old codes no longer work.");
    await dialog.waitFor();
    const fresh = (await dialog.locator('[data-testid="recovery-codes"] li').allTextContents()).map((c) => c.trim());
    assert.equal(fresh.length, 10);
    assert.ok(!fresh.includes(codes[0]));
    await dialog.getByLabel("I've saved these codes somewhere safe.").check();
    await dialog.locator('button:has-text("Done")').click();

    // An old code no longer works; a new one typed in lower case with spaces does, once.
    await page.click('button:has-text("Disable 2FA")');
    const off = page.locator('.modal:has-text("Disable two-factor authentication")');
    await off.locator('button:has-text("Lost your authenticator? Use a backup code")').click();
    const backup = off.getByLabel("Backup Code");
    await backup.fill(codes[0].toLowerCase());
    await off.locator('button:has-text("Disable 2FA")').click();
    await toast(page, "Invalid authenticator code. Please try again.");
    await backup.fill(` ${fresh[0].toLowerCase().replace("-", " - ")} `);
    assert.equal(await backup.inputValue(), fresh[0]);
    await off.locator('button:has-text("Disable 2FA")').click();
    await toast(page, "2FA disabled successfully!");
    await off.waitFor({ state: "detached" });
    assert.equal(await badge.textContent(), "Disabled");
    const sent = (await requests("/api/auth/totp/disable")).map((r) => r.body.code);
    assert.deepEqual(sent, [codes[0].toUpperCase(), fresh[0]]);
    assert.ok((await login(DEMO[0], DEMO[1])).accessToken);
  });

  it("a wrong code leaves two-factor off", async (t) => {
    await control("/reset", {});
    const { page } = await signedInAt(t, "password");
    await page.click('button:has-text("Enable 2FA")');
    const secret = (await page.locator('[data-testid="totp-secret"]').textContent()).trim();
    const wrong = String((Number(totp(secret)) + 500_000) % 1_000_000).padStart(6, "0");
    await page.getByLabel("Verification Code").fill(wrong);
    await page.keyboard.press("Enter");
    await toast(page, "Invalid verification code. Please try again.");
    assert.equal(await page.locator('[data-testid="totp-badge"]').textContent(), "Disabled");
    assert.equal(await page.locator('img[alt="2FA QR code"]').count(), 1);
  });
});

describe("password change", () => {
  it("checks the rules before sending, refuses a wrong current password, then changes it", async (t) => {
    await control("/reset", {});
    const { page } = await signedInAt(t, "password");
    const fill = async (current, next, confirm) => {
      await page.getByLabel("Current Password").fill(current);
      await page.getByLabel("New Password", { exact: true }).fill(next);
      await page.getByLabel("Confirm New Password").fill(confirm);
    };
    const submit = page.locator('button:has-text("Update Password")');
    const alert = page.locator(".security-password-form [role=alert]");

    await fill(DEMO[1], "abcdefgh", "abcdefgh");
    const met = await page.locator(".security-rules li").evaluateAll((lis) => lis.map((li) => `${li.dataset.rule}:${li.dataset.met}`));
    assert.deepEqual(met, ["length:true", "lowercase:true", "uppercase:false", "digit:false"]);
    await submit.click();
    assert.equal(await alert.textContent(), "Password must contain at least one uppercase letter");
    assert.equal((await requests("/api/auth/change-password")).length, 0);

    await fill("not-my-password", "Better-pass-2", "Better-pass-2");
    await submit.click();
    await until("the refusal", async () => (await alert.textContent().catch(() => "")) === "Current password is incorrect");

    await fill(DEMO[1], "Better-pass-2", "Better-pass-2");
    await submit.click();
    await toast(page, "Password updated successfully!");
    assert.equal(await page.getByLabel("Current Password").inputValue(), "");
    assert.equal(await alert.count(), 0);
    assert.ok((await login(DEMO[0], "Better-pass-2")).accessToken);
  });
});

describe("account deletion", () => {
  const openDialog = async (page) => {
    await page.click('button:has-text("Delete account…")');
    const dialog = page.locator('.modal:has-text("Delete account")');
    await dialog.waitFor();
    return dialog;
  };

  for (const [who, servers, text] of [
    ["two servers", 2, "You still own 2 servers. Transfer ownership or delete each one before deleting your account."],
    ["one server", 1, "You still own 1 server. Transfer its ownership or delete it before deleting your account."],
  ]) {
    it(`an owner of ${who} is told which ones and keeps the account`, async (t) => {
      await control("/reset", {});
      const account = await throwaway(`owner${servers}`, servers);
      const { page } = await signedInAt(t, "delete-account", account);
      const dialog = await openDialog(page);
      const remove = dialog.locator('button:has-text("Delete my account")');
      await dialog.getByLabel("Current password").fill(account[1]);
      await dialog.getByLabel("Type DELETE to confirm").fill("delet");
      assert.equal(await remove.isDisabled(), true);
      assert.equal(await dialog.getByLabel("Type DELETE to confirm").getAttribute("aria-invalid"), "true");
      await dialog.getByLabel("Type DELETE to confirm").fill(" delete ");
      await remove.click();
      await dialog.locator(`text=${text}`).waitFor();
      const names = await dialog.locator(".security-owned-name").allTextContents();
      assert.deepEqual(names.map((n) => n.trim()), Array.from({ length: servers }, (_, i) => `owner${servers} server ${i + 1}`));
      await dialog.locator('button:has-text("Got it")').click();
      await dialog.waitFor({ state: "detached" });
      assert.equal(await page.evaluate(() => window.__corvelTest.session.state().isAuthenticated), true);
      assert.ok((await login(account[0], account[1])).accessToken);
    });
  }

  it("schedules the deletion and ends on the sign-in page with the grace period", async (t) => {
    await control("/reset", {});
    const account = await throwaway("leaver");
    const { page } = await signedInAt(t, "delete-account", account);
    const dialog = await openDialog(page);
    await dialog.getByLabel("Current password").fill("wrong-password");
    await dialog.getByLabel("Why are you leaving?").fill(`  ${"x".repeat(2100)}`);
    assert.equal((await dialog.getByLabel("Why are you leaving?").inputValue()).length, 2000);
    await dialog.getByLabel("Type DELETE to confirm").fill("DELETE");
    await dialog.locator('button:has-text("Delete my account")').click();
    await dialog.locator('[role=alert]:has-text("Wrong password")').waitFor();

    await dialog.getByLabel("Current password").fill(account[1]);
    await dialog.getByLabel("Why are you leaving?").fill("  too many games  ");
    await dialog.locator('button:has-text("Delete my account")').click();
    await toast(page, "Account deletion scheduled.");
    await page.waitForURL(/\/login$/);
    await page.locator("text=Your account is scheduled for deletion. Sign in within 14 days to restore it.").waitFor();
    const sent = (await requests("/api/users/me/delete")).at(-1).body;
    assert.deepEqual(sent, { currentPassword: account[1], reason: "too many games" });
    assert.equal((await login(account[0], account[1])).error, "ACCOUNT_PENDING_DELETION");
  });
});
