// The My Account tab and the profile page in Chromium against the test platform: a save with
// a blank link, an address change behind the password, a large avatar shrunk to a JPEG,
// the under-13 year, server tags, and profile pages of oneself, a friend and someone who
// blocked the visitor.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { PNG } from "pngjs";
import { control, navigateInPage, setUpRig, signIn, toastShown, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });
const JADE = ["jade@corvel.test", "jade-plays-2", ""];

// Page helpers in one place: the account tab's address and how its fields are found.
const ACCOUNT_PATH = "/settings?tab=account";
const field = (page, label) => page.getByLabel(label, { exact: true });
const unsaved = (page) => page.getByRole("region", { name: "Unsaved changes" });
const dialog = (page, title) => page.getByRole("dialog", { name: title });

async function openAccount(t, account) {
  const opened = await rig.open(t);
  const { page } = opened;
  await page.goto(rig.origin);
  await signIn(page, account);
  await navigateInPage(page, ACCOUNT_PATH);
  // Loaded: the profile's display name is in the form and the baseline is taken.
  await until("the loaded form", async () => (await field(page, "Display Name").inputValue().catch(() => "")) === "Demo Player");
  return opened;
}

async function openProfile(t, account, username) {
  const opened = await rig.open(t);
  await opened.page.goto(rig.origin);
  if (account !== null) await signIn(opened.page, account);
  await navigateInPage(opened.page, `/profile/${username}`);
  return opened;
}

const requests = async (route, method) => (await control(`/requests?route=${encodeURIComponent(route)}`)).filter((r) => !method || r.method === method);

/**
 * A large picture of noise that repeats along each row: small as a PNG, which finds the
 * repeats, but large as a JPEG, so its crop is well above the avatar's shrink limit.
 */
function noisePng(size) {
  const tile = 64;
  const png = new PNG({ width: size, height: size });
  for (let y = 0; y < size; y++) {
    const row = randomBytes(tile * 4);
    for (let x = 0; x < size; x++) {
      const at = (y * size + x) * 4;
      row.copy(png.data, at, (x % tile) * 4, (x % tile) * 4 + 3);
      png.data[at + 3] = 255;
    }
  }
  return PNG.sync.write(png, { filterType: 0, deflateStrategy: 0 });
}

describe("my account", () => {
  it("saves the profile without a blank link, refills the form and clears the bar", async (t) => {
    await control("/reset", {});
    const { page } = await openAccount(t);
    assert.equal(await unsaved(page).count(), 0);
    await field(page, "About Me").fill("Raids on Fridays");
    await page.getByRole("button", { name: "Add Link" }).click();
    await page.getByRole("button", { name: "Add Link" }).click();
    const rows = page.locator("[data-link-row]");
    await rows.nth(0).getByLabel("Link", { exact: true }).fill("https://github.com/demo");
    await rows.nth(0).getByLabel("Display name").fill("demo on GitHub");
    await rows.nth(1).getByLabel("Link", { exact: true }).fill("   ");
    await unsaved(page).getByText("Careful — you have unsaved changes.").waitFor();
    await unsaved(page).getByRole("button", { name: "Save Changes" }).click();
    await toastShown(page, "Profile updated successfully");

    const [sent] = await requests("/update_profile", "POST");
    assert.equal(sent.body.email, "");
    assert.equal(sent.body.bio, "Raids on Fridays");
    assert.equal(sent.body.birthday, null);
    assert.deepEqual(sent.body.socialLinks, [{ platform: "custom", url: "https://github.com/demo", displayName: "demo on GitHub" }]);
    // The blank row is gone with the save, and nothing is left unsaved.
    await until("one link row", async () => (await rows.count()) === 1);
    await unsaved(page).waitFor({ state: "detached" });
    assert.equal((await control("/account/profile?userId=u_demo")).bio, "Raids on Fridays");
  });

  it("saves the profile first, then asks for the password to change the address", async (t) => {
    await control("/reset", {});
    const { page } = await openAccount(t);
    const email = field(page, "Email");
    const confirm = dialog(page, "Confirm Password");

    // A taken address: the profile is saved, the change refused, Cancel puts the address back.
    await email.fill("alice@example.com");
    await unsaved(page).getByRole("button", { name: "Save Changes" }).click();
    await confirm.waitFor();
    assert.equal((await requests("/update_profile", "POST")).length, 1);
    assert.equal(await page.locator("[data-sonner-toast]", { hasText: "Profile updated successfully" }).count(), 0);
    await confirm.getByLabel("Current Password").fill("corvel-demo-2026");
    await confirm.getByRole("button", { name: "Confirm" }).click();
    await toastShown(page, "Email update failed: Email is already in use");
    await confirm.getByRole("button", { name: "Cancel" }).click();
    await confirm.waitFor({ state: "detached" });
    assert.equal(await email.inputValue(), "demo@corvel.test");

    // A new address: a wrong password first, then the right one with Enter.
    await email.fill("demo.new@corvel.test");
    await unsaved(page).getByRole("button", { name: "Save Changes" }).click();
    await confirm.getByLabel("Current Password").fill("not-my-password");
    await confirm.getByRole("button", { name: "Confirm" }).click();
    await toastShown(page, "Incorrect password. Please try again.");
    await confirm.getByLabel("Current Password").fill("corvel-demo-2026");
    await confirm.getByLabel("Current Password").press("Enter");
    await toastShown(page, "Email updated successfully!");
    await confirm.waitFor({ state: "detached" });
    const changes = await requests("/user/change_email", "POST");
    assert.deepEqual(changes.at(-1).body, { userId: "u_demo", newEmail: "demo.new@corvel.test", currentPassword: "corvel-demo-2026" });
    assert.equal((await control("/account/user?userId=u_demo")).email, "demo.new@corvel.test");
    // The new address is not verified yet, and nothing is left unsaved.
    await page.getByRole("button", { name: "Verify Email" }).waitFor();
    assert.equal(await unsaved(page).count(), 0);
  });

  it("refuses an avatar above 2 MB and shrinks a large cropped one to a JPEG within 256 pixels before the upload", async (t) => {
    await control("/reset", {});
    const { page } = await openAccount(t);
    // Above 2 MB the picture is refused before the cropper.
    await page.locator("[data-picker=avatar]").setInputFiles({ name: "huge.png", mimeType: "image/png", buffer: Buffer.alloc(2 * 1024 * 1024 + 1) });
    await page.getByText("Image size should be less than 2MB").waitFor();
    assert.equal(await dialog(page, "Crop your picture").count(), 0);
    const picture = noisePng(1600);
    assert.ok(picture.length < 2 * 1024 * 1024, `fixture is ${picture.length} bytes`);
    await page.locator("[data-picker=avatar]").setInputFiles({ name: "me.png", mimeType: "image/png", buffer: picture });
    await dialog(page, "Crop your picture").waitFor();
    await page.waitForSelector(".cropper-container");
    await page.click("[data-crop-apply]");
    await dialog(page, "Crop your picture").waitFor({ state: "detached" });
    await unsaved(page).getByRole("button", { name: "Save Changes" }).click();
    await toastShown(page, "Resizing avatar image...");
    await toastShown(page, "Profile updated successfully");

    const files = await control("/files/list");
    assert.equal(files.length, 1);
    const [file] = files;
    assert.equal(file.contentType, "image/jpeg");
    assert.match(file.filename, /\.jpg$/);
    assert.ok(file.width <= 256 && file.height <= 256 && Math.max(file.width, file.height) === 256, `${file.width}×${file.height}`);
    const [saved] = await requests("/update_profile", "POST");
    assert.equal(saved.body.avatarUrl, file.url);
  });

  it("asks before saving a year under 13, and the refusal signs out to the sign-in notice", async (t) => {
    await control("/reset", {});
    const { page } = await openAccount(t);
    const year = field(page, "Year of birth");
    const ask = dialog(page, "Are you under 13?");
    await year.fill("2020");
    await page.getByRole("button", { name: "Save", exact: true }).click();
    await ask.getByText("means you're under 13").waitFor();
    await ask.getByRole("button", { name: "Change year" }).click();
    await ask.waitFor({ state: "detached" });
    assert.equal(await year.inputValue(), "2020");
    assert.equal((await requests("/api/users/@me/birth-year", "PUT")).length, 0);

    await page.getByRole("button", { name: "Save", exact: true }).click();
    await ask.getByRole("button", { name: "Confirm 2020" }).click();
    await page.waitForURL((u) => u.pathname === "/login");
    await page.getByText("Corvel is for people aged 13 and over, so your account has been disabled.", { exact: false }).waitFor();
    assert.equal(await page.evaluate(() => window.__corvelTest.session.state().isAuthenticated), false);
  });

  it("wears a server tag, holds the other tags while it saves, and removes it on a second click", async (t) => {
    await control("/reset", {});
    const { page } = await openAccount(t);
    const giant = page.locator("button[data-tag=t_giant]");
    const hq = page.locator("button[data-tag=t_hq]");
    await giant.waitFor();
    // Bob's Den offers no approved tag.
    assert.equal(await page.locator("button[data-tag=t_den]").count(), 0);
    await page.getByText("Pick a tag to display next to your name across Corvel.").waitFor();

    await control("/scenario", { route: "/api/users/@me/tag", method: "PUT", delayMs: 800, times: 1 });
    await giant.click();
    assert.equal(await hq.isDisabled(), true);
    await toastShown(page, "Tag updated");
    await until("the worn tag pressed", async () => (await giant.getAttribute("aria-pressed")) === "true");
    assert.equal(await hq.isDisabled(), false);
    await page.getByText("Shown next to your name everywhere on Corvel. Click again to remove.").waitFor();
    assert.equal((await page.evaluate(() => window.__corvelTest.session.state().user.primaryTag)).tagId, "t_giant");

    await giant.click();
    await toastShown(page, "Tag removed");
    await until("no tag pressed", async () => (await giant.getAttribute("aria-pressed")) === "false");
    assert.equal((await requests("/api/users/@me/tag", "DELETE")).length, 1);
  });
});

describe("profile page", () => {
  it("shows one's own profile with Edit Profile and no mutuals", async (t) => {
    await control("/reset", {});
    const { page } = await openProfile(t, undefined, "demo");
    await page.getByRole("button", { name: "Edit Profile" }).waitFor();
    assert.equal(await page.getByRole("tab").count(), 0);
    assert.equal(await page.getByRole("button", { name: "Block User" }).count(), 0);
  });

  it("shows a friend with the friend actions and mutuals, their colours and links only in safe forms", async (t) => {
    await control("/reset", {});
    await control("/account/profile", {
      userId: "u_alice",
      fields: {
        primaryColor: "var(--x, url(http://127.0.0.1:1/track.png))",
        secondaryColor: "#dc4a50",
        socialLinks: [
          { platform: "custom", url: "javascript:alert(1)", displayName: "bad link" },
          { platform: "github", url: "https://example.com/alice", displayName: "good link" },
        ],
      },
    });
    const { page } = await openProfile(t, undefined, "alice");
    await page.getByText("You and Alice are friends").waitFor();
    for (const name of ["Message", "Remove Friend", "Block User"]) await page.getByRole("button", { name }).waitFor();
    assert.equal(await page.getByRole("button", { name: "Add Friend" }).count(), 0);
    await page.getByRole("tab", { name: "Mutual Servers (3)" }).click();
    await page.getByRole("link", { name: "Demo HQ" }).waitFor();

    const banner = await page.locator(".profile-page-banner").evaluate((el) => el.getAttribute("style") ?? "");
    assert.doesNotMatch(banner, /url\(|var\(/);
    assert.equal(await page.getByRole("link", { name: "bad link" }).count(), 0);
    await page.getByText("bad link").waitFor();
    const good = page.getByRole("link", { name: "good link" });
    assert.equal(await good.getAttribute("href"), "https://example.com/alice");
    assert.equal(await good.getAttribute("rel"), "noopener noreferrer");

    await page.getByRole("button", { name: "Message" }).click();
    await page.waitForURL((u) => u.pathname === "/dm/alice");
  });

  it("answers Profile Unavailable to someone the user has blocked", async (t) => {
    await control("/reset", {});
    const { page } = await openProfile(t, JADE, "demo");
    await page.getByText("Profile Unavailable").waitFor();
    await page.getByText("You cannot view this user's profile.").waitFor();
    assert.equal(await page.getByRole("button", { name: "Add Friend" }).count(), 0);
  });

  it("shows a visitor who is signed out the profile in the default dark look, and a user that does not exist as not found", async (t) => {
    await control("/reset", {});
    const { page } = await openProfile(t, null, "alice");
    await page.getByRole("button", { name: "Log in to add friend" }).waitFor();
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), "corvel");
    await navigateInPage(page, "/profile/nobody-here");
    await page.getByText("User Not Found").waitFor();
  });
});
