// Palettes and custom themes in Chromium against the test platform: the themes tab, the
// user's own themes, the community browser with its hostile entry, and the sign-in page's pin.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { connectionSettled, control, setUpRig, until } from "./harness.mjs";
import { DEMO } from "../../tests/platform/fixtures/world.mjs";

const rig = setUpRig({ platform: true });
const requests = (route) => control(`/requests?route=${encodeURIComponent(route)}`);
const view = (page, name) => page.waitForSelector(`[data-view="${name}"]`, { state: "attached" });

// What the document shows: the palette attribute, the dark class, inline tokens, a computed token.
const look = (page, token = "--bg-chat") =>
  page.evaluate((name) => {
    const root = document.documentElement;
    const inline = {};
    for (let i = 0; i < root.style.length; i++) {
      const name = root.style.item(i);
      // The viewport's own custom properties are not theme tokens.
      if (name !== "--vh" && name !== "--app-height") inline[name] = root.style.getPropertyValue(name);
    }
    return {
      theme: root.getAttribute("data-theme"),
      dark: root.classList.contains("dark"),
      inline,
      computed: getComputedStyle(root).getPropertyValue(name).trim(),
      stored: localStorage.getItem("corvel_theme_v3"),
    };
  }, token);

async function signIn(page) {
  await page.goto(rig.origin);
  await page.waitForFunction(() => window.__corvelTest?.session && !window.__corvelTest.session.state().isLoading);
  assert.equal(await page.evaluate((a) => window.__corvelTest.session.login(...a), [DEMO.email, DEMO.password, ""]), true);
  await view(page, "signed-in");
}

async function themesTab(t) {
  await control("/reset", {});
  const opened = await rig.open(t);
  await signIn(opened.page);
  await opened.page.goto(`${rig.origin}/settings?tab=themes`);
  await tabShown(opened.page);
  return opened;
}

// A load connects the gateway anew; its banner going moves the tab up under a click.
async function tabShown(page) {
  await page.getByRole("heading", { name: "Palette" }).waitFor();
  await page.waitForFunction(() => window.__corvelTest.gateway.state().connected);
  await connectionSettled(page);
}

async function reload(page) {
  await page.reload();
  await tabShown(page);
}

const toast = (page, text) => page.locator("[data-sonner-toast]", { hasText: text }).first().waitFor();
const card = (page, name) => page.locator(".community-card", { hasText: name });

describe("themes", () => {
  it("Nord shows its palette, also after a reload", async (t) => {
    const { page, errors } = await themesTab(t);
    await page.getByRole("button", { name: "Nord" }).click();
    assert.deepEqual(await look(page), { theme: "nord", dark: true, inline: {}, computed: "#2e3440", stored: null });
    assert.equal(await page.getByRole("button", { name: "Nord" }).getAttribute("aria-pressed"), "true");
    await reload(page);
    assert.deepEqual(await look(page), { theme: "nord", dark: true, inline: {}, computed: "#2e3440", stored: null });
    await page.getByRole("button", { name: "Light" }).click();
    assert.deepEqual([(await look(page)).theme, (await look(page)).dark], ["light", false]);
    assert.deepEqual(errors, []);
  });

  it("creates a theme, applies it, submits it for review, and votes in the community", async (t) => {
    const { page, errors } = await themesTab(t);
    await page.getByText("No themes yet").waitFor();
    await page.getByRole("button", { name: "Create Theme" }).click();
    const form = page.getByRole("form", { name: "New Theme" });
    await form.getByPlaceholder("My Custom Theme").fill("  Night Shift ");
    const accent = form.getByLabel("Accent hex value");
    await accent.fill("12ab3");
    await form.getByRole("button", { name: "Save Theme" }).click();
    await toast(page, "Invalid hex color: Accent. Use format #RRGGBB");
    await accent.fill("12ab34");
    await accent.blur();
    assert.equal(await accent.inputValue(), "#12ab34");
    await form.getByRole("button", { name: "Reset Accent to default" }).waitFor();
    await form.getByRole("button", { name: "Save Theme" }).click();
    await toast(page, "Theme created");

    const row = page.locator(".theme-row", { hasText: "Night Shift" });
    await row.getByRole("button", { name: "Apply" }).click();
    await toast(page, "Theme applied");
    const applied = await look(page, "--amber");
    assert.equal(applied.computed, "#12ab34");
    assert.equal(applied.inline["--bg-plate"], "color-mix(in srgb, var(--bg-chat), var(--text-normal) 6%)");
    assert.equal(JSON.parse(applied.stored).colors.accent_color, "#12ab34");
    await row.getByText("ACTIVE").waitFor();

    await row.getByRole("button", { name: "Submit for Review" }).click();
    await toast(page, "Theme submitted for review");
    await row.getByText("PENDING").waitFor();
    const id = await row.getAttribute("data-theme-id");
    assert.equal((await control(`/themes/model?id=${id}`)).status, "pending");
    assert.deepEqual(await control("/themes/review", { themeId: id, approve: true }), { ok: true });

    // The community page: approved themes by votes; the vote state asked once per card.
    await reload(page);
    await card(page, "Night Shift").waitFor();
    const ember = card(page, "Ember Night");
    await ember.getByRole("button", { name: "Remove your vote (1 vote)" }).waitFor();
    const aurora = card(page, "Aurora");
    await aurora.getByRole("button", { name: "Vote for this theme (2 votes)" }).waitFor();
    const asked = (await requests("/api/themes/th_aurora/vote-status")).length;
    await aurora.getByRole("button", { name: "Vote for this theme (2 votes)" }).click();
    await aurora.getByRole("button", { name: "Remove your vote (3 votes)" }).waitFor();
    // The page reloaded after the vote; the card's state is not asked again.
    assert.equal((await requests("/api/themes/th_aurora/vote-status")).length, asked);
    assert.equal((await requests("/api/themes/th_aurora/vote")).length, 1);
    await aurora.getByRole("button", { name: "Remove your vote (3 votes)" }).click();
    await aurora.getByRole("button", { name: "Vote for this theme (2 votes)" }).waitFor();

    await page.getByPlaceholder("Search community themes...").fill("nothing like this");
    await page.getByText("Try a different search term").waitFor();
    const browse = await requests("/api/themes/browse");
    assert.deepEqual(browse.at(-1).query, { limit: "20", offset: "0", keyword: "nothing like this" });
    assert.deepEqual(errors, []);
  });

  it("a rejected theme shows the reason; edit updates it; deleting the active theme clears it", async (t) => {
    const { page, errors } = await themesTab(t);
    await page.getByRole("button", { name: "Create Theme" }).click();
    await page.getByPlaceholder("My Custom Theme").fill("Harbour");
    await page.getByRole("button", { name: /^Backgrounds/ }).click();
    await page.getByLabel("Message Column hex value").fill("#203040");
    await page.getByRole("button", { name: "Save Theme" }).click();
    await toast(page, "Theme created");
    let row = page.locator(".theme-row", { hasText: "Harbour" });
    const id = await row.getAttribute("data-theme-id");
    await row.getByRole("button", { name: "Submit for Review" }).click();
    await row.getByText("PENDING").waitFor();
    await control("/themes/review", { themeId: id, approve: false, reason: "Too close to the default" });
    await reload(page);
    row = page.locator(".theme-row", { hasText: "Harbour" });
    assert.equal(await row.getByText("REJECTED").getAttribute("title"), "Too close to the default");

    await row.getByRole("button", { name: "Edit" }).click();
    const form = page.getByRole("form", { name: "Edit theme" });
    await form.getByRole("button", { name: /^Backgrounds/ }).click();
    assert.equal(await form.getByLabel("Message Column hex value").inputValue(), "#203040");
    await form.getByPlaceholder("My Custom Theme").fill("Harbour Night");
    await form.getByRole("button", { name: "Update Theme" }).click();
    await toast(page, "Theme updated");
    assert.equal((await control(`/themes/model?id=${id}`)).name, "Harbour Night");
    assert.equal(await form.count(), 0);

    row = page.locator(".theme-row", { hasText: "Harbour Night" });
    await row.getByRole("button", { name: "Apply" }).click();
    await until("the theme's chat surface", async () => (await look(page)).inline["--bg-chat"] === "#203040");
    await row.getByRole("button", { name: "Delete" }).click();
    await row.getByRole("button", { name: "Confirm" }).click();
    await toast(page, "Theme deleted");
    await page.getByText("No themes yet").waitFor();
    const after = await look(page);
    assert.deepEqual([after.inline, after.stored], [{}, null]);
    assert.deepEqual(errors, []);
  });

  it("the hostile community theme changes nothing and fetches nothing", async (t) => {
    const { page, errors } = await themesTab(t);
    const before = await look(page);
    await card(page, "Trapdoor").getByRole("button", { name: "Apply" }).click();
    await toast(page, 'Applied theme "Trapdoor"');
    const after = await look(page);
    assert.deepEqual(after.inline, {});
    assert.equal(after.computed, before.computed);
    const fonts = await page.evaluate(() => getComputedStyle(document.body).fontFamily);
    assert.ok(!fonts.includes("url"), fonts);
    // A reload restores the stored theme through the same checks.
    await reload(page);
    assert.deepEqual((await look(page)).inline, {});
    assert.deepEqual(errors, []);
  });

  it("a palette after a custom theme clears the inline tokens and the stored theme", async (t) => {
    const { page } = await themesTab(t);
    await card(page, "Aurora").getByRole("button", { name: "Apply" }).click();
    await until("Aurora's colours", async () => (await look(page)).inline["--bg-chat"] === "#102030");
    await page.getByRole("button", { name: "Reset to Default" }).waitFor();
    await page.getByRole("button", { name: "Dracula" }).click();
    assert.deepEqual(await look(page), { theme: "dracula", dark: true, inline: {}, computed: "#282a36", stored: null });
    assert.equal(await page.getByRole("button", { name: "Reset to Default" }).count(), 0);
  });

  it("the sign-in page pins the default palette and restores the user's look", async (t) => {
    await control("/reset", {});
    const { page } = await rig.open(t, {
      init: () => {
        if (sessionStorage.getItem("seeded")) return;
        sessionStorage.setItem("seeded", "1");
        localStorage.setItem("corvel_palette_v3", "nord");
        localStorage.setItem("corvel_theme_v3", JSON.stringify({ themeId: "th_x", colors: { accent_color: "#abcdef" } }));
      },
    });
    await page.goto(`${rig.origin}/login`);
    await page.getByLabel("Email").waitFor();
    const pinned = await look(page);
    assert.deepEqual([pinned.theme, pinned.dark, pinned.inline], ["corvel", true, {}]);
    await page.getByLabel("Email").fill(DEMO.email);
    await page.getByLabel("Password", { exact: true }).fill(DEMO.password);
    await page.getByRole("button", { name: "Sign in" }).click();
    await until("the signed-in page", async () => new URL(page.url()).pathname !== "/login");
    await until("the user's look", async () => (await look(page)).theme === "nord");
    assert.equal((await look(page, "--amber")).inline["--amber"], "#abcdef");
  });
});
