// Signing out as one seeded user and in as another on the same page, as the desktop shell
// keeps it: nothing of the first account shows to the second, and the first account comes
// back as it left.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { control, navigateInPage, openSignedInAt, setUpRig, signIn, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });

const CARA = ["cara@corvel.test", "cara-plays-4", ""];
const hooks = (page) =>
  page.evaluate(() => ({
    tabs: window.__corvelTest.layout.tabs().tabs.map((t) => `${t.kind}:${t.targetId}`),
    inbox: window.__corvelTest.notifications.inbox().entries.map((e) => e.id),
    mutes: Object.keys(window.__corvelTest.notifications.levels().channelMuteExpiry),
    lang: document.documentElement.lang,
    stored: ["corvel-drafts", "tessmar_lastVisitedChannels", "currentChannelId"].filter((k) => localStorage.getItem(k)),
  }));
const railIds = (page) => page.$$eval(".server-rail .rail-server", (els) => els.map((e) => e.getAttribute("data-server-id")));
const composer = (page) => page.locator(".chat-input textarea");

async function signOut(page) {
  await page.evaluate(() => window.__corvelTest.session.logout());
  await page.waitForFunction(() => !window.__corvelTest.session.state().isAuthenticated);
}

describe("switching accounts", () => {
  it("the next account sees none of the first one's tabs, drafts, language, mutes, hidden servers or inbox; the first comes back as it left", async (t) => {
    await control("/reset", {});
    // The demo account reads Spanish and keeps all but Demo HQ in the drawer.
    await control("/packs/active", { userId: "u_demo", pack: "lp_es", locale: "es" });
    const { page } = await rig.open(t, { init: () => localStorage.getItem("pinnedServers_u_demo") ?? localStorage.setItem("pinnedServers_u_demo", '["s_hq"]') });
    await page.goto(rig.origin);
    await signIn(page);
    await page.waitForFunction(() => document.documentElement.lang === "es");
    await until("the rail's one pinned server", async () => (await railIds(page)).join() === "s_hq");

    await navigateInPage(page, "/notifications");
    await page.locator('.inbox-entry[data-inbox-id="n_today_mention"]').waitFor();
    for (const [path, tab] of [["/servers/s_den/channels/c_den_news", "server:s_den"], ["/dm/u_alice", "dm:u_alice"], ["/servers/s_hq/channels/c_hq_general", "server:s_hq"]]) {
      await navigateInPage(page, path);
      await until(`the tab ${tab}`, async () => (await hooks(page)).tabs.includes(tab));
    }
    // Typed again until it holds: a composer that has just opened restores its own draft first.
    const draft = "a thought of the demo account";
    await until("the draft stored", async () => {
      if ((await composer(page).inputValue()) !== draft) await composer(page).fill(draft);
      return (await hooks(page)).stored.includes("corvel-drafts");
    });
    const first = await hooks(page);
    assert.deepEqual(first.tabs, ["server:s_den", "dm:u_alice", "server:s_hq"]);
    assert.ok(first.inbox.includes("n_today_mention"));
    assert.ok(first.mutes.includes("c_den_news"));

    await signOut(page);
    await signIn(page, CARA);
    const second = await hooks(page);
    assert.deepEqual(second, { tabs: [], inbox: [], mutes: [], lang: "en", stored: [] });
    await until("Cara's own rail", async () => (await railIds(page)).includes("s_hq") && (await railIds(page)).length > 1);
    await navigateInPage(page, "/servers/s_hq/channels/c_hq_general");
    await composer(page).waitFor();
    assert.equal(await composer(page).inputValue(), "");
    await navigateInPage(page, "/notifications");
    await page.locator(".inbox-page, .inbox-scroll").first().waitFor();
    await until("Cara's inbox loaded", () => page.evaluate(() => window.__corvelTest.notifications.inbox().loaded));
    assert.ok(!(await hooks(page)).inbox.some((id) => first.inbox.includes(id)));
    assert.equal(await page.locator('.strip-tab[data-tab-kind="dm"]').count(), 0);

    // Back as the demo account, with its session's data held: the home page waits for it
    // instead of greeting a newcomer, and the drawer keeps what it held.
    await signOut(page);
    await navigateInPage(page, "/dashboard");
    await control("/gateway/mode", { withholdReady: true });
    t.after(() => control("/gateway/mode", { withholdReady: false }));
    await page.evaluate(() => {
      window.__startHeroSeen = false;
      new MutationObserver(() => {
        if (document.querySelector('[data-hero="start"]')) window.__startHeroSeen = true;
      }).observe(document.body, { childList: true, subtree: true });
    });
    assert.equal(await page.evaluate(() => window.__corvelTest.session.login("demo@corvel.test", "corvel-demo-2026", "")), true);
    await page.waitForFunction(() => window.__corvelTest.gateway.state().connected);
    await page.locator(".home-greeting").waitFor();
    await control("/gateway/mode", { withholdReady: false });
    await page.evaluate(() => window.__corvelTest.gateway.emit("request_session_ready"));
    await page.locator('[data-hero="server"]').waitFor();
    await page.waitForFunction(() => document.documentElement.lang === "es");
    assert.equal(await page.evaluate(() => window.__startHeroSeen), false);
    assert.deepEqual(await railIds(page), ["s_hq"]);
  });

  it("a fresh sign-in names the user as a restart does: panel, greeting, and a sent message before and after it is confirmed", async (t) => {
    const { page } = await openSignedInAt(rig, t, "/dashboard");
    await page.locator(".home-name", { hasText: "Demo Player" }).waitFor();
    await page.locator(".user-panel-name", { hasText: "Demo Player" }).waitFor();

    await control("/scenario", { route: "/send_message", method: "POST", delayMs: 1500, times: 1 });
    await navigateInPage(page, "/servers/s_hq/channels/c_hq_general");
    await composer(page).fill("named as ever");
    await composer(page).press("Enter");
    const sent = () =>
      page.evaluate(() => {
        const m = window.__corvelTest.messages.getBuffer("c_hq_general")?.messages.find((x) => x.content === "named as ever");
        return m ? { name: m.senderName, avatar: m.senderAvatar ?? null, optimistic: !!m._optimistic } : null;
      });
    const older = await page.evaluate(() => {
      const m = window.__corvelTest.messages.getBuffer("c_hq_general").messages.find((x) => x.senderId === "u_demo" && !x._optimistic);
      return { name: m.senderName, avatar: m.senderAvatar ?? null };
    });
    assert.equal(older.name, "Demo Player");
    await until("the copy on its way", async () => (await sent())?.optimistic === true);
    assert.deepEqual(await sent(), { ...older, optimistic: true });
    await until("the confirmed message", async () => (await sent())?.optimistic === false);
    assert.deepEqual(await sent(), { ...older, optimistic: false });
  });
});
