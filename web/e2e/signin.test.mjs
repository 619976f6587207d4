// The sign-in pages in Chromium against the test platform, through the website's sign-in
// page: sign-in with its code step, lock-out, resend, restore and the under-age notice.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { control, pauseClock, setUpRig } from "./harness.mjs";
import { totp } from "../../tests/platform/totp.mjs";
import { DEMO, world } from "../../tests/platform/fixtures/world.mjs";

const rig = setUpRig({ platform: true });
const GUARDED = world.users.find((u) => u.id === "u_mfa");

export const signInUrl = (origin, path) => `${origin}/auth.html?__p=${encodeURIComponent(path)}`;

async function openSignIn(t, path) {
  await control("/reset", {});
  const opened = await rig.open(t, { desktop: false });
  await opened.page.goto(signInUrl(rig.origin, path));
  return opened;
}

async function fillSignIn(page, email, password) {
  await page.getByLabel("Email").fill(email);
  await page.getByLabel("Password", { exact: true }).fill(password);
  await page.getByRole("button", { name: "Sign in" }).click();
}

const alertText = (page) => page.locator(".auth-notice[role=alert]").first().innerText();

describe("sign-in page", () => {
  it("checks the form, then signs in and leaves for the return target", async (t) => {
    const { page } = await openSignIn(t, "/login?return_to=%2Fservers%2Fs_hq%3Ftab%3Dx");
    await page.getByRole("heading", { name: "Welcome back down." }).waitFor();
    assert.equal(new URL(page.url()).pathname, "/login");
    await page.getByRole("button", { name: "Sign in" }).click();
    await page.getByText("Email is required").waitFor();
    await page.getByText("Password is required").waitFor();
    await page.getByLabel("Email").fill("not-an-address");
    await page.getByRole("button", { name: "Sign in" }).click();
    await page.getByText("Invalid email address").waitFor();

    await fillSignIn(page, DEMO.email, "wrong-password");
    assert.equal(await alertText(page), "Invalid email or password");
    await fillSignIn(page, DEMO.email, DEMO.password);
    await leftFor(page, (u) => u.pathname === "/servers/s_hq" && u.search === "?tab=x");
    assert.ok(await page.evaluate(() => localStorage.getItem("corvel_refresh_token")));
  });

  it("asks the second factor: a wrong code, the code of the seeded secret, then a lower-case backup code", async (t) => {
    const { page } = await openSignIn(t, "/login");
    await fillSignIn(page, GUARDED.email, GUARDED.password);
    await page.getByRole("heading", { name: "Verify it's you." }).waitFor();
    const code = page.getByLabel("Authenticator code");
    const verify = page.getByRole("button", { name: "Verify", exact: true });
    await code.fill("12a4");
    assert.equal(await code.inputValue(), "124");
    assert.ok(await verify.isDisabled());
    await page.getByText("Enter a 6-digit code or a backup code").waitFor();
    await code.fill("000000");
    await verify.click();
    assert.equal(await alertText(page), "Invalid authenticator code. Please try again.");
    await code.fill(totp(GUARDED.totpSecret));
    await verify.click();
    await leftFor(page, (u) => u.pathname === "/");
    const login = (await control("/requests?route=/api/auth/login")).filter((r) => r.body.totpCode);
    assert.deepEqual(Object.keys(login.at(-1).body).sort(), ["captchaToken", "email", "fingerprint", "password", "totpCode"]);
    assert.equal(login.at(-1).body.captchaToken, "");

    // A second browser profile: the same account with a backup code typed in lower case with spaces.
    const { page: second } = await rig.open(t, { desktop: false });
    await second.goto(signInUrl(rig.origin, "/login"));
    await fillSignIn(second, GUARDED.email, GUARDED.password);
    await second.getByRole("button", { name: "Lost your authenticator? Use a backup code" }).click();
    const backup = second.getByLabel("Backup code");
    await second.getByText("Each backup code works once.").waitFor();
    await backup.pressSequentially("c0ffee12 - 34ab56cd");
    assert.equal(await backup.inputValue(), "C0FFEE12-34AB56CD");
    await second.getByRole("button", { name: "Verify", exact: true }).click();
    await leftFor(second, (u) => u.pathname === "/");
  });

  it("shows the lock-out as too many attempts", async (t) => {
    const { page } = await openSignIn(t, "/login");
    await control("/auth/config", { lockAfter: 2 });
    for (let i = 0; i < 2; i++) {
      await fillSignIn(page, DEMO.email, "nope-nope");
      await page.locator(".auth-notice[role=alert]").getByText("Invalid email or password").waitFor();
    }
    await fillSignIn(page, DEMO.email, DEMO.password);
    await page.getByText("Too many attempts. Please try again later.").waitFor();
  });

  it("offers the verification mail for an unverified address, with a 60-second cool-down", async (t) => {
    await control("/reset", {});
    const { page } = await rig.open(t, { desktop: false });
    await page.clock.install();
    await page.goto(signInUrl(rig.origin, "/login"));
    await control("/auth/config", { loginMode: "EMAIL_NOT_VERIFIED" });
    await fillSignIn(page, DEMO.email, DEMO.password);
    await page.getByText("Verify your email to continue").waitFor();
    await page.getByText(`We sent a verification link to ${DEMO.email}.`, { exact: false }).waitFor();
    await pauseClock(page);
    await page.getByRole("button", { name: "Resend verification email" }).click();
    await page.getByRole("button", { name: "Resend in 60s" }).waitFor();
    await page.clock.runFor(1000);
    await page.getByRole("button", { name: "Resend in 59s" }).waitFor();
    await page.getByText("Verification email sent. Check your inbox.").waitFor();
    assert.ok(await page.getByRole("button", { name: "Resend in 59s" }).isDisabled());
    await page.clock.runFor(59_000);
    await page.getByRole("button", { name: "Resend verification email" }).waitFor();
    assert.equal((await control("/requests?route=/api/auth/resend-verification")).length, 1);
  });

  it("restores an account pending deletion", async (t) => {
    const { page } = await openSignIn(t, "/login");
    await control("/auth/config", { loginMode: "ACCOUNT_PENDING_DELETION" });
    await fillSignIn(page, DEMO.email, DEMO.password);
    await page.getByRole("heading", { name: "Your account is pending deletion" }).waitFor();
    assert.match(await page.locator(".auth-restore p").first().innerText(), /^It will be permanently deleted on .*2027.*\.$/);
    assert.equal(await page.getByText("No account yet?").count(), 0);
    await page.getByRole("button", { name: "Keep deletion" }).click();
    await page.getByRole("heading", { name: "Welcome back down." }).waitFor();
    await fillSignIn(page, DEMO.email, DEMO.password);
    await page.getByRole("button", { name: "Restore account" }).click();
    await leftFor(page, (u) => u.pathname === "/");
    assert.equal((await control("/requests?route=/api/users/me/restore"))[0].body.restoreToken, "restore_u_demo");
  });

  it("explains an under-age sign-out once", async (t) => {
    const { page } = await openSignIn(t, "/login");
    await page.getByRole("heading", { name: "Welcome back down." }).waitFor();
    await page.evaluate(() => sessionStorage.setItem("corvel:underage-signout", "1"));
    await page.goto(signInUrl(rig.origin, "/login"));
    const text = "Corvel is for people aged 13 and over, so your account has been disabled. If you entered the wrong year, contact support.";
    assert.equal(await alertText(page), text);
    assert.equal(await page.evaluate(() => sessionStorage.getItem("corvel:underage-signout")), null);
    await page.reload();
    await page.getByRole("heading", { name: "Welcome back down." }).waitFor();
    assert.equal(await page.getByText(text).count(), 0);
  });

  it("sends a signed-in visitor on, and leaves for pages it does not serve", async (t) => {
    const { page } = await openSignIn(t, "/login");
    await fillSignIn(page, DEMO.email, DEMO.password);
    await leftFor(page, (u) => u.pathname === "/");
    await page.goto(signInUrl(rig.origin, "/register"));
    await leftFor(page, (u) => u.pathname === "/");
    await page.goto(signInUrl(rig.origin, "/settings/account?x=1#h"));
    await leftFor(page, (u) => u.pathname === "/settings/account" && u.search === "?x=1" && u.hash === "#h");
  });
});

/**
 * Waits until the sign-in page has left, by a full load, for the address `pred` accepts, and
 * the main page has restored the session there: its refresh rotates the stored token, and a
 * page opened before that answer arrives would present the spent one.
 */
async function leftFor(page, pred) {
  await page.waitForURL(pred, { timeout: 8000 });
  await page.waitForFunction(() => document.documentElement.dataset.page !== "auth");
  await page.waitForFunction(() => window.__corvelTest?.session && !window.__corvelTest.session.state().isLoading);
}
