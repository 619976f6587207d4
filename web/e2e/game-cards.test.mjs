// Play invites, match recaps and the recap share flow in Chromium against the test platform:
// the seeded conversation's cards, the join toggle, the undo of an automatic share, and a
// sign-out that leaves nothing of the match to the next account.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { bridgeOf, control, navigateInPage, nothingWithin, setUpRig, signIn, toastShown, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });
const GAME = { id: "ridgeline", name: "Ridgeline Tactics", steamAppId: "3141590", appId: "1109876543", iconHash: "ridgeline-icon", coverHash: "ridgeline-cover" };
const RECAP = {
  map: "de_harbor", mapLabel: "Harbor", mode: "competitive", modeLabel: "Competitive", team: "CT", result: "win",
  myScore: 13, theirScore: 7, kills: 20, assists: 3, deaths: 10, mvps: 2, score: 50, headshotPct: 45, rounds: 20, durationSec: 3570,
};
const ALICE = ["alice@example.com", "correct-horse-9", ""];

const integrationsReady = (page) =>
  page.waitForFunction(() => window.__corvelTest.integrations?.state().registryLoaded && Object.keys(window.__corvelTest.integrations.state().installed).length > 0);

// Runs the page's clock past the undo time; a send it let out would reach the platform within
// the real wait.
async function pastUndoTime(page) {
  await page.clock.runFor(11_000);
  await nothingWithin(300);
}

const sends = async () => (await control("/requests?route=/send_message")).filter((r) => r.method === "POST");

/** Puts the page in a call of the given id as far as the page's call adapter tells. */
function joinCallInPage(page, callId) {
  return page.evaluate((id) => {
    window.__callListeners = new Set();
    window.__callId = id;
    window.__corvelTest.callAdapter.set({
      inCall: () => window.__callId !== null,
      currentCallId: () => window.__callId,
      callView: () => (window.__callId ? { connection: "connected", place: { kind: "channel", serverId: "s_hq", channelId: "c_hq_voice", channelName: "Lounge", serverName: "Demo HQ" } } : null),
      voiceMember: (userId) => (userId === "u_demo" ? { userName: "Demo Player", userAvatar: null } : null),
      subscribe: (fn) => (window.__callListeners.add(fn), () => window.__callListeners.delete(fn)),
    });
  }, callId);
}

/**
 * A signed-in desktop page whose host has the registry's game installed, its integrations
 * started; with `clock` its timers run on Playwright's clock from the first script on.
 */
async function openWithGame(t, { account, prefs, callId, clock = false } = {}) {
  if (!account) await control("/reset", {});
  const opened = await rig.open(t);
  const { page, context } = opened;
  if (clock) await context.clock.install();
  await context.addInitScript((game) => {
    const h = window.__bridgeHandlers;
    h.integration_verify = () => true;
    h.integrations_state = () => ({ port: 5555, receiverRunning: true, installed: { [game.id]: { steamAppId: game.steamAppId, cfgPath: "/steam/cfg/x.cfg", cfgPresent: true } } });
    h["plugin:app|version"] = () => "1.7.21";
  }, GAME);
  if (prefs) await context.addInitScript((p) => localStorage.setItem("corvel-game-integrations", JSON.stringify(p)), prefs);
  await page.goto(rig.origin);
  await page.waitForFunction(() => window.__corvelTest?.callAdapter);
  if (callId) await joinCallInPage(page, callId);
  await signIn(page, account);
  await integrationsReady(page);
  const endMatch = () =>
    page.evaluate(
      ([game, recap]) => {
        const i = window.__corvelTest.integrations;
        i.setPlayingGame({ appId: game.appId, name: game.name, iconHash: game.iconHash, coverHash: game.coverHash, steamAppId: game.steamAppId });
        i.dispatch(game.id, { type: "matchEnd", recap });
      },
      [GAME, RECAP],
    );
  return { ...opened, ...bridgeOf(page), endMatch };
}

const shareDialog = (page) => page.getByRole("dialog", { name: "Share your match" });

describe("play invites and match recaps", { timeout: 180_000 }, () => {
  it("the seeded conversation shows Cara's invite and recap; joining toggles and starts the game", async (t) => {
    await control("/reset", {});
    const { page } = await rig.open(t);
    await page.goto(rig.origin);
    await signIn(page);
    await navigateInPage(page, "/dm/cara");
    const invite = page.locator('.message-row[data-message-id="d_cara_invite"] [data-card="play_invite"]');
    const recap = page.locator('.message-row[data-message-id="d_cara_recap"] [data-card="game_recap"]');
    await invite.waitFor();
    await recap.waitFor();

    // The seeded game's art loads: the hero form, with its logo.
    await until("the invite's hero", async () => (await invite.getAttribute("class")).includes("invite-hero"));
    await invite.getByRole("img", { name: GAME.name }).waitFor();
    assert.match(await invite.innerText(), /PLAYING NOW|Playing now/);
    await invite.getByText("wants you in.").waitFor();
    assert.equal(await invite.locator("strong").first().innerText(), "Cara");
    assert.match(await recap.innerText(), /13–9/);
    await recap.getByText("won on").waitFor();
    await recap.getByText(`${GAME.name} · Competitive · from their game`).waitFor();
    await recap.getByRole("button", { name: "Play" }).waitFor();

    const { calls, clearCalls } = bridgeOf(page);
    await clearCalls();
    await invite.getByRole("button", { name: "I'm in" }).click();
    await invite.getByRole("button", { name: /You're in/, pressed: true }).waitFor();
    await until("the count from the server", async () => (await invite.locator(".invite-count").count()) === 1 && (await invite.locator(".invite-count").innerText()) === "1 in");
    await until("Steam was asked", async () => (await calls()).some((c) => c.command === "launch_steam_app" && c.args.steamAppId === GAME.steamAppId));
    const joins = await control("/requests?route=/api/play-invites/d_cara_invite/join");
    assert.equal(joins.length, 1);

    // Again: out, and the game is not started a second time.
    await clearCalls();
    await invite.getByRole("button", { name: /You're in/ }).click();
    await invite.getByRole("button", { name: "I'm in", pressed: false }).waitFor();
    await until("the count gone", async () => (await invite.locator(".invite-count").count()) === 0);
    assert.equal((await calls()).filter((c) => c.command === "launch_steam_app").length, 0);

    // Cara sees who joined on her own card, with no toggle.
    const cara = await rig.open(t);
    await cara.page.goto(rig.origin);
    await signIn(cara.page, ["cara@corvel.test", "cara-plays-4", ""]);
    await navigateInPage(cara.page, "/dm/demo");
    const hers = cara.page.locator('.message-row[data-message-id="d_cara_invite"] [data-card="play_invite"]');
    await hers.getByText("You asked people in. Nobody yet.").waitFor();
    assert.equal(await hers.getByRole("button", { name: "I'm in" }).count(), 0);
  });

  it("shares through the dialog to a conversation, whose card then shows the match", async (t) => {
    const { page, endMatch } = await openWithGame(t);
    await endMatch();
    const dialog = shareDialog(page);
    await dialog.waitFor();
    await dialog.getByText("1h 0m").waitFor();
    // Without a search at most five conversations; the search finds the others.
    const dms = dialog.getByRole("group", { name: "Direct messages" }).getByRole("option");
    await until("the conversations", async () => (await dms.count()) > 0);
    assert.equal(await dms.count(), 5);
    await dialog.getByRole("textbox", { name: "Search friends and servers" }).fill("alice");
    await dialog.getByRole("option", { name: /Alice/ }).click();
    assert.equal(await dialog.getByRole("checkbox", { name: "Always share here" }).isChecked(), true);
    await dialog.getByRole("button", { name: "Share" }).click();
    await toastShown(page, "Match shared");
    await dialog.waitFor({ state: "detached" });
    const [sent] = await sends();
    assert.equal(sent.body.receiverId, "u_alice");
    assert.equal(sent.body.content, "");
    assert.match(sent.body.nonce, /^[0-9a-f-]{36}$/);
    assert.equal(sent.body.gameRecap.steamAppId, GAME.steamAppId);
    assert.equal(sent.body.gameRecap.team, undefined);
    const remembered = JSON.parse(await page.evaluate(() => localStorage.getItem("corvel-recap-destination:ridgeline")));
    assert.deepEqual([remembered.kind, remembered.userId, remembered.label], ["dm", "u_alice", "Alice"]);

    await navigateInPage(page, "/dm/alice");
    const card = page.locator('[data-card="game_recap"]').last();
    await card.getByText("You won on").waitFor();
  });

  it("Undo within 10 seconds sends nothing and keeps the remembered destination", async (t) => {
    const { page, endMatch } = await openWithGame(t, { clock: true });
    const where = { kind: "dm", userId: "u_alice", label: "Alice", avatarUrl: null };
    await page.evaluate((d) => localStorage.setItem("corvel-recap-destination:ridgeline", JSON.stringify(d)), where);
    await endMatch();
    await toastShown(page, "Sharing your match to Alice");
    await page.locator("[data-sonner-toast]", { hasText: "Sharing your match to Alice" }).getByRole("button", { name: "Undo" }).click();
    await pastUndoTime(page);
    assert.deepEqual(await sends(), []);
    assert.equal(await shareDialog(page).count(), 0);
    assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem("corvel-recap-destination:ridgeline"))), where);
  });

  it("a sign-out with a pending recap or a waiting share leaves nothing for the next account", async (t) => {
    const { page, endMatch } = await openWithGame(t, { clock: true });
    await endMatch();
    await shareDialog(page).waitFor();
    await page.evaluate(() => window.__corvelTest.session.logout());
    await shareDialog(page).waitFor({ state: "detached" });
    await signIn(page, ALICE);
    // Alice's integrations start as the demo's did; an offer left over would show by then.
    await integrationsReady(page);
    assert.equal(await shareDialog(page).count(), 0, "no dialog for Alice");
    assert.equal(await page.evaluate(() => window.__corvelTest.integrations.state().pendingRecap), null);

    // A share still in its undo time is dropped as well.
    await page.evaluate(() => window.__corvelTest.session.logout());
    await signIn(page);
    await page.evaluate(() => localStorage.setItem("corvel-recap-destination:ridgeline", JSON.stringify({ kind: "dm", userId: "u_alice", label: "Alice", avatarUrl: null })));
    await endMatch();
    await toastShown(page, "Sharing your match to Alice");
    await page.evaluate(() => window.__corvelTest.session.logout());
    await signIn(page, ALICE);
    await pastUndoTime(page);
    assert.deepEqual(await sends(), []);
  });

  it("relays squad states within the call: the teammate's board shows the sender, and a clear removes the row", async (t) => {
    const prefs = { features: { ridgeline: { squad: true } }, dismissed: { ridgeline: 0 } };
    const demo = await openWithGame(t, { prefs, callId: "call-1" });
    const alice = await openWithGame(t, { account: ALICE, prefs, callId: "call-1" });
    await control("/games/call", { callId: "call-1", userIds: ["u_demo", "u_alice"] });
    const squad = (health, alive = true) => ({ team: "CT", map: "de_harbor", alive, helmet: true, health, armor: 100, money: 4250, equipValue: 0, roundKills: 0, kills: 1, assists: 0, deaths: 0 });
    await demo.page.evaluate(([id, states]) => {
      for (const state of states) window.__corvelTest.integrations.dispatch(id, { type: "squadState", state });
    }, [GAME.id, [squad(100), squad(80), squad(35)]]);

    const board = alice.page.getByRole("region", { name: "Squad" });
    await board.waitFor();
    const row = board.locator(".squad-row");
    assert.equal(await row.count(), 1);
    assert.match(await row.innerText(), /Demo Player[\s\S]*\$4,250/);
    assert.equal(await row.locator(".squad-health-fill").getAttribute("data-tone"), "idle");
    const heard = await control("/games/state-updates");
    assert.equal(heard.filter((u) => !u.cleared).length, 1, "one update for three states");
    assert.equal(heard[0].state.health, 35, "the latest");

    await demo.page.evaluate((id) => window.__corvelTest.integrations.dispatch(id, { type: "clear" }), GAME.id);
    await board.waitFor({ state: "detached" });
    assert.equal((await control("/games/state-updates")).at(-1).cleared, true);
  });
});
