// Registration, password reset, e-mail verification and the pending page in Chromium
// against the test platform, through the website's sign-in page.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { control, nothingWithin, pauseClock, setUpRig, until } from "./harness.mjs";
import { DEMO } from "../../tests/platform/fixtures/world.mjs";

const rig = setUpRig({ platform: true });
const signInUrl = (path) => `${rig.origin}/auth.html?__p=${encodeURIComponent(path)}`;
const requests = (route) => control(`/requests?route=${encodeURIComponent(route)}`);
const mailTo = async (email) => (await control(`/mail?to=${encodeURIComponent(email)}`)).at(-1);

/** The website's page at `path`; with `clock` its timers run on Playwright's clock. */
async function openAt(t, path, { reset = true, clock = false } = {}) {
  if (reset) await control("/reset", {});
  const opened = await rig.open(t, { desktop: false });
  if (clock) await opened.page.clock.install();
  await opened.page.goto(signInUrl(path));
  return opened;
}

async function fillRegistration(page, { email, username = "newbie", birthYear = "1995", terms = true }) {
  await page.getByLabel("Display name").fill("New Player");
  await page.getByLabel("Username").fill(username);
  await page.getByLabel("Email").fill(email);
  await page.getByLabel("Password", { exact: true }).fill("long-enough-1");
  await page.getByLabel("Year of birth").fill(birthYear);
  if (terms) await page.getByRole("checkbox").check();
}

const submit = (page) => page.getByRole("button", { name: "Create account" }).click();
const pageError = (page) => page.locator(".auth-notice[role=alert]").innerText();

describe("registration", () => {
  it("filters the username, asks the e-mail check once per address and signs in", async (t) => {
    const { page } = await openAt(t, "/register", { clock: true });
    const username = page.getByLabel("Username");
    await username.pressSequentially("New Player!");
    assert.equal(await username.inputValue(), "new_player");
    await page.getByText("Username is available").waitFor();
    await username.fill("alice");
    await page.getByText("Username is already taken").waitFor();

    const email = page.getByLabel("Email");
    await email.fill("someone@mailinator.test");
    await page.getByText("Disposable email addresses are not allowed").waitFor();
    await email.fill("me+tag@example.com");
    await page.getByText('Email addresses with "+" are not allowed').waitFor();
    // Each past the check's pause; a second check of the address would be counted at the end.
    const checked = async () => (await requests("/check_email")).map((r) => r.query.email);
    await email.fill("Fresh@Corvel.test");
    await page.clock.runFor(700);
    await until("the address checked", async () => (await checked()).includes("Fresh@Corvel.test"));
    await email.fill("fresh@corvel.test");
    await page.clock.runFor(700);

    const hint = page.getByLabel("Password", { exact: true }).locator("xpath=following-sibling::span");
    assert.equal(await hint.innerText(), "At least 8 characters");
    await page.getByLabel("Password", { exact: true }).fill("1234567");
    assert.equal(await hint.innerText(), "1 more character needed");
    await page.getByLabel("Password", { exact: true }).fill("12345");
    assert.equal(await hint.innerText(), "3 more characters needed");

    await fillRegistration(page, { email: "fresh@corvel.test", username: "alice" });
    await page.getByText("Username is already taken").waitFor();
    await submit(page);
    assert.equal(await pageError(page), "Please choose a different username.");
    await page.getByLabel("Username").fill("fresh");
    await page.getByText("Username is available").waitFor();
    await page.getByLabel("Year of birth").fill("18a99");
    assert.equal(await page.getByLabel("Year of birth").inputValue(), "1899");
    await submit(page);
    assert.equal(await pageError(page), "Please enter the year you were born.");
    await page.getByLabel("Year of birth").fill("1995");
    await page.getByRole("checkbox").uncheck();
    await submit(page);
    assert.equal(await pageError(page), "Please agree to the Terms of Service to continue.");
    await page.getByRole("checkbox").check();
    assert.equal(await page.locator(".auth-notice[role=alert]").count(), 0, "editing clears the error");

    await submit(page);
    await leftFor(page, (u) => u.pathname === "/dashboard");
    const checks = (await requests("/check_email")).map((r) => r.query.email);
    assert.deepEqual(checks.filter((e) => e.toLowerCase() === "fresh@corvel.test").length, 1, `checks: ${checks}`);
    const [reg] = await requests("/api/auth/register");
    assert.equal(reg.body.birthYear, 1995);
    assert.equal(reg.body.username, "fresh");
    assert.equal(reg.body.captchaToken, "");
  });

  it("the captcha: optional sends an empty token, required blocks until solved", async (t) => {
    const { page } = await openAt(t, "/register");
    await control("/auth/captcha", { enabled: true, siteKey: "site-key-1", enforcement: "off" });
    await page.reload();
    const widget = page.locator("[data-captcha-widget]");
    await widget.waitFor();
    assert.equal(await widget.getAttribute("data-sitekey"), "site-key-1");
    assert.equal(await widget.getAttribute("data-theme"), "dark");
    await fillRegistration(page, { email: "optional@corvel.test", username: "optional" });
    await submit(page);
    await leftFor(page, (u) => u.pathname === "/dashboard");
    assert.equal((await requests("/api/auth/register"))[0].body.captchaToken, "");

    const { page: second } = await openAt(t, "/register");
    await control("/auth/captcha", { enabled: true, siteKey: "site-key-2", enforcement: " Required " });
    await second.reload();
    await fillRegistration(second, { email: "required@corvel.test", username: "required" });
    await second.locator("[data-captcha-widget]").waitFor();
    await submit(second);
    assert.equal(await pageError(second), "Please complete the captcha.");
    assert.equal((await requests("/api/auth/register")).length, 0);
    await second.locator("[data-captcha-widget]").click();
    await submit(second);
    await leftFor(second, (u) => u.pathname === "/dashboard");
    assert.equal((await requests("/api/auth/register"))[0].body.captchaToken, "solved.site-key-2");
  });

  it("a disabled captcha loads no widget script", async (t) => {
    const { page } = await openAt(t, "/register");
    await page.getByRole("heading", { name: "Pick a corner." }).waitFor();
    await until("the captcha's settings asked", async () => (await requests("/api/auth/captcha-config")).length >= 1);
    // Room for a widget script that should not be added once they are in.
    await nothingWithin(300);
    assert.equal(await page.evaluate(() => !!document.querySelector('script[src*="/captcha/"]')), false);
    assert.equal((await requests("/api/auth/captcha-config")).length >= 1, true);
  });

  it("without a session it goes to sign-in with the answer's message; verifying there signs in", async (t) => {
    const { page } = await openAt(t, "/register");
    await control("/auth/config", { registerSignsIn: false });
    await fillRegistration(page, { email: "later@corvel.test", username: "later" });
    await submit(page);
    await page.waitForURL((u) => u.pathname === "/login");
    await page.getByText("Account created! Check your email to verify your address, then sign in.").waitFor();
    // The message left the history entry once shown.
    await page.reload();
    await page.getByRole("heading", { name: "Welcome back down." }).waitFor();
    assert.equal(await page.getByText("Account created!", { exact: false }).count(), 0);

    await page.getByLabel("Email").fill("later@corvel.test");
    await page.getByLabel("Password", { exact: true }).fill("long-enough-1");
    await page.getByRole("button", { name: "Sign in" }).click();
    await page.getByText("Verify your email to continue").waitFor();

    const mail = await mailTo("later@corvel.test");
    await page.goto(signInUrl(mail.link));
    await page.getByRole("heading", { name: "You're verified." }).waitFor();
    await page.getByText("Redirecting you to sign in.").waitFor();
    await page.waitForURL((u) => u.pathname === "/login", { timeout: 6000 });
    await page.locator(".auth-notice[role=status]").getByText("Email verified! Please log in.").waitFor();

    await page.goto(signInUrl(mail.link));
    await page.getByRole("heading", { name: "That link didn't work." }).waitFor();
    await page.getByText("This link has already been used, or it isn't valid. If you've already verified, just sign in.").waitFor();
    await page.getByLabel("Your email").fill("later@corvel.test");
    await page.getByRole("button", { name: "Send a new link" }).click();
    await page.getByText("If that address needs verifying, a new link is on its way.").waitFor();
    await page.getByRole("button", { name: /^Send a new link \(\d+s\)$/ }).waitFor();
  });
});

describe("verification", () => {
  it("signed in: confirmed, then / after two seconds; an expired link says so", async (t) => {
    const { page } = await openAt(t, "/register");
    await control("/auth/config", { verifyTtlSec: 0 });
    await fillRegistration(page, { email: "quick@corvel.test", username: "quick" });
    await submit(page);
    await leftFor(page, (u) => u.pathname === "/dashboard");
    const expired = await mailTo("quick@corvel.test");
    await page.goto(signInUrl(expired.link));
    await page.getByText("This link has expired. Links are good for a short while — send yourself a new one.").waitFor();
    await page.getByText("quick@corvel.test").waitFor();
    assert.equal(await page.getByText("Already verified?").count(), 0);
    await page.getByRole("link", { name: "Back to the app" }).waitFor();

    await control("/auth/config", { verifyTtlSec: 600 });
    await page.getByRole("button", { name: "Send a new link" }).click();
    await page.getByText("If that address needs verifying, a new link is on its way.").waitFor();
    const fresh = await mailTo("quick@corvel.test");
    assert.notEqual(fresh.token, expired.token);
    const started = Date.now();
    await page.goto(signInUrl(fresh.link));
    await page.getByText("Redirecting you to the app.").waitFor();
    await leftFor(page, (u) => u.pathname === "/");
    assert.ok(Date.now() - started >= 1900);
  });

  it("a link without a token is broken", async (t) => {
    const { page } = await openAt(t, "/verify-email");
    await page.getByText("This verification link is broken. Try clicking the link from your email again.").waitFor();
    await page.getByText("Already verified?").waitFor();
  });
});

describe("password reset", () => {
  it("outbox token → new password → sign-in page, and the token works once", async (t) => {
    const { page } = await openAt(t, "/forgot-password");
    await page.getByLabel("Email").fill(DEMO.email);
    await page.getByRole("button", { name: "Send reset link" }).click();
    await page.getByRole("heading", { name: "Check your inbox." }).waitFor();
    await page.getByText(`We sent it to ${DEMO.email}.`, { exact: false }).waitFor();
    assert.equal(await page.getByText("Found it?").count(), 0);
    const mail = await mailTo(DEMO.email);
    assert.equal(mail.kind, "reset");

    await page.goto(signInUrl(mail.link));
    await page.getByLabel("New password").fill("short");
    await page.getByLabel("Confirm password").fill("shorter");
    await page.getByText("These don't match yet.").waitFor();
    await page.getByRole("button", { name: "Reset password" }).click();
    await page.getByText("Password must be at least 8 characters").waitFor();
    await page.getByLabel("New password").fill("brand-new-pass");
    await page.getByLabel("Confirm password").fill("brand-new-pass");
    await page.getByRole("button", { name: "Show password" }).click();
    assert.equal(await page.getByLabel("Confirm password").getAttribute("type"), "text");
    await page.getByRole("button", { name: "Reset password" }).click();
    await page.getByRole("heading", { name: "All set." }).waitFor();
    await page.getByText("You will be redirected to login shortly.").waitFor();
    await page.waitForURL((u) => u.pathname === "/login", { timeout: 6000 });

    await page.getByLabel("Email").fill(DEMO.email);
    await page.getByLabel("Password", { exact: true }).fill("brand-new-pass");
    await page.getByRole("button", { name: "Sign in" }).click();
    await leftFor(page, (u) => u.pathname === "/");

    await page.goto(signInUrl(mail.link));
    await page.getByLabel("New password").fill("another-pass-1");
    await page.getByLabel("Confirm password").fill("another-pass-1");
    await page.getByRole("button", { name: "Reset password" }).click();
    await page.getByText("This reset link is invalid or was already used").waitFor();
  });

  it("without a token goes to the request page at once", async (t) => {
    const { page } = await openAt(t, "/reset-password");
    await page.waitForURL((u) => u.pathname === "/forgot-password");
    await page.getByText("Invalid reset link. Please request a new one.").waitFor();
    await page.getByRole("heading", { name: "Lost the key?" }).waitFor();
  });
});

describe("pending verification", () => {
  it("polls every 15 seconds while under review and reloads once approved", async (t) => {
    const { page } = await openAt(t, "/login");
    await page.getByLabel("Email").fill("review@corvel.test");
    await page.getByLabel("Password", { exact: true }).fill("under-review-3");
    await page.getByRole("button", { name: "Sign in" }).click();
    await leftFor(page, (u) => u.pathname === "/");

    await page.clock.install();
    await page.goto(signInUrl("/__test/status-gate?type=pending_verification"));
    await page.getByRole("heading", { name: "Under review." }).waitFor();
    await page.getByText("This usually doesn't take long. We check every 15 seconds and will let you straight in.").waitFor();
    await page.evaluate(() => (window.__beforeReload = true));
    // Time stands still from here on but for the steps the test takes.
    await pauseClock(page);
    const polls = async () => (await requests("/discover/servers")).length;
    const before = await polls();
    await page.clock.runFor(15_000);
    await until("the first poll", async () => (await polls()) === before + 1);
    assert.equal(await page.evaluate(() => window.__beforeReload), true, "a 403 keeps the page");

    await page.getByRole("button", { name: "Check again" }).click();
    await until("the asked poll", async () => (await polls()) === before + 2);
    assert.equal(await page.evaluate(() => window.__beforeReload), true);

    await control("/auth/approve", { userId: "u_review" });
    await page.clock.runFor(15_000);
    await page.waitForFunction(() => window.__beforeReload === undefined);
  });

  it("disabled: the under-age and the other text, and the user's own look kept", async (t) => {
    const { page } = await openAt(t, "/login");
    await page.evaluate(() => localStorage.setItem("corvel_mode_v3", "light"));
    await page.reload();
    await page.getByRole("heading", { name: "Welcome back down." }).waitFor();
    const look = () => page.evaluate(() => ({ theme: document.documentElement.dataset.theme, dark: document.documentElement.classList.contains("dark") }));
    assert.deepEqual(await look(), { theme: "corvel", dark: true }, "the sign-in pages pin the default palette");
    await page.goto(signInUrl("/__test/status-gate?type=account_disabled&underage=1"));
    await page.getByRole("heading", { name: "Account disabled." }).waitFor();
    await page.getByText("Corvel is for people aged 13 and over, and the birth year on this account is under that.", { exact: false }).waitFor();
    assert.equal(await page.getByRole("button", { name: "Check again" }).count(), 0);
    await page.getByRole("button", { name: "Sign out" }).waitFor();
    assert.deepEqual(await look(), { theme: "light", dark: false });
    await page.goto(signInUrl("/__test/status-gate?type=account_disabled"));
    await page.getByText("Your account was disabled after activity our systems flagged.", { exact: false }).waitFor();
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
