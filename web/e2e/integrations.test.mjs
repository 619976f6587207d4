// Game integrations in Chromium against the test platform's signed registry: the host's
// signature check is answered by minisign itself with the test key, so a registry or module
// passes only when its real signature does.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { bridgeOf, control, frames, navigateInPage, setUpRig, signIn, toastShown, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });
const PUBKEY = resolve(import.meta.dirname, "../../tests/keys/integration.pub");
const GAME = { id: "ridgeline", name: "Ridgeline Tactics", steamAppId: "3141590" };
const NO_CFG = "The game's config folder wasn't found. Try verifying the game files in Steam.";

async function minisignVerify(content, signature) {
  const dir = await mkdtemp(join(tmpdir(), "corvel-verify-"));
  try {
    await writeFile(join(dir, "file"), content);
    await writeFile(join(dir, "file.minisig"), signature);
    return await new Promise((ok) => execFile("minisign", ["-V", "-q", "-p", PUBKEY, "-m", join(dir, "file")], (err) => ok(!err)));
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

// Counts the workers the page starts; runs before the page's own scripts.
function countWorkers() {
  const Native = window.Worker;
  window.__workers = [];
  window.Worker = class extends Native {
    constructor(url, opts) {
      super(url, opts);
      // The app's own workers load from its assets; modules run from in-memory addresses.
      if (String(url).startsWith("blob:")) window.__workers.push(String(url));
    }
  };
}

/**
 * A signed-in page whose host stub answers the integration commands from this process, so
 * its state outlives reloads. `install` decides the install command's answer.
 */
async function openIntegrations(t, { install } = {}) {
  await control("/reset", {});
  const host = { installed: {}, verified: [], installs: 0 };
  const opened = await rig.open(t, { init: countWorkers });
  const { page } = opened;
  await page.exposeFunction("__hostCall", async (command, args) => {
    if (command === "integration_verify") {
      const ok = await minisignVerify(args.content, args.signature);
      host.verified.push({ signature: args.signature, ok });
      return { ok: true, value: ok };
    }
    if (command === "integrations_state") return { ok: true, value: { port: 5555, receiverRunning: Object.keys(host.installed).length > 0, installed: host.installed } };
    if (command === "integration_install_gsi") {
      host.installs += 1;
      const refusal = install?.(args.req);
      if (refusal) return { ok: false, error: refusal };
      const cfgPath = `/steam/game/cfg/gamestate_integration_corvel_${args.req.integrationId}.cfg`;
      host.installed[args.req.integrationId] = { steamAppId: args.req.steamAppId, cfgPath, cfgPresent: true };
      return { ok: true, value: { cfgPath, port: 5555 } };
    }
    if (command === "integration_uninstall_gsi") {
      delete host.installed[args.integrationId];
      return { ok: true, value: null };
    }
    return { ok: true, value: null };
  });
  await opened.context.addInitScript(() => {
    const answer = (command) => (args) => window.__hostCall(command, args).then((r) => (r.ok ? r.value : Promise.reject(r.error)));
    for (const c of ["integration_verify", "integrations_state", "integration_install_gsi", "integration_uninstall_gsi"]) window.__bridgeHandlers[c] = answer(c);
    window.__bridgeHandlers["plugin:app|version"] = () => "1.7.21";
  });
  const start = async () => {
    await page.goto(rig.origin);
    await signIn(page);
    await page.waitForFunction(() => window.__corvelTest.integrations?.state().registryLoaded);
  };
  await start();
  const hooks = (fn, arg) => page.evaluate(fn, arg);
  return { ...opened, ...bridgeOf(page), host, start, hooks, state: () => hooks(() => window.__corvelTest.integrations.state()) };
}

const fault = (file, kind) => control("/integrations/fault", { file, fault: kind });
const loadRegistry = (page) => page.evaluate(() => window.__corvelTest.integrations.loadRegistry().then((list) => list.map((m) => m.id)));
const playing = (page, game) =>
  page.evaluate((g) => window.__corvelTest.integrations.setPlayingGame(g), game && { appId: "a1", name: game.name, iconHash: null, coverHash: null, steamAppId: game.steamAppId });
const dialog = (page) => page.getByRole("dialog", { name: `Corvel works with ${GAME.name}` });

describe("game integrations", { timeout: 300_000 }, () => {
  it("trusts the registry only as its signature allows: the download, then the verified cache offline or when tampered", async (t) => {
    const { page, host, state, start } = await openIntegrations(t);
    let s = await state();
    assert.deepEqual(s.registry.map((m) => m.id), [GAME.id], "neither the 9.0.0 entry nor another receiver type");
    assert.equal(s.registryError, null);
    // The trusted comment's non-ASCII text reached the check intact, and passed.
    assert.ok(host.verified.length >= 1 && host.verified.every((v) => v.ok), JSON.stringify(host.verified));
    assert.match(host.verified[0].signature, /trusted comment: Corvel test registry — für Spieler ✓\n/);

    const table = [
      ["offline", "drop"],
      ["a tampered download", "tamper"],
      ["a withheld signature", "withhold"],
    ];
    for (const [what, kind] of table) {
      await fault(kind === "withhold" ? "index.json.sig" : "index.json", kind);
      assert.deepEqual(await loadRegistry(page), [GAME.id], what);
      s = await state();
      assert.equal(s.registryError, null, what);
      await fault(kind === "withhold" ? "index.json.sig" : "index.json", null);
    }

    // Without a cache a tampered list gives nothing, and Settings says why.
    await page.evaluate(() => localStorage.removeItem("corvel-integrations-registry"));
    await fault("index.json", "tamper");
    await start();
    s = await state();
    assert.deepEqual([s.registry, s.registryError], [[], "The downloaded list failed its signature check."]);
    assert.equal(await page.evaluate(() => localStorage.getItem("corvel-integrations-registry")), null, "nothing unverified is cached");
    await navigateInPage(page, "/settings?tab=games");
    const tab = page.locator("[data-settings-tab=games]");
    await tab.getByText("The downloaded list failed its signature check.").waitFor();
    await tab.getByText("Couldn't load the list of supported games.").waitFor();
    await fault("index.json", null);
    await tab.getByRole("button", { name: "Try again" }).click();
    await tab.getByText(`Enable ${GAME.name} integration`).waitFor();
    await tab.getByText("Turn it on, then start (or restart) the game.").waitFor();
  });

  it("never runs a tampered module, and runs the verified one in one worker through a reload and a second install", async (t) => {
    const { page, hooks, host, deliver } = await openIntegrations(t);
    await fault(`modules/${GAME.id}-1.0.0.js`, "tamper");
    await hooks((id) => window.__corvelTest.integrations.install(id), GAME.id);
    assert.equal(host.installs, 1);
    assert.deepEqual(await page.evaluate(() => window.__workers), [], "the tampered module never runs");
    assert.equal(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("corvel-integration-module:")).length), 0);

    await fault(`modules/${GAME.id}-1.0.0.js`, null);
    // A reload and two installs at once: the id is claimed once.
    await hooks((id) => {
      const i = window.__corvelTest.integrations;
      return Promise.all([i.reloadRegistry(), i.install(id), i.install(id)]);
    }, GAME.id);
    const workers = await page.evaluate(() => window.__workers);
    assert.equal(workers.length, 1, JSON.stringify(workers));
    assert.match(workers[0], /^blob:/);
    assert.ok(await page.evaluate(() => localStorage.getItem("corvel-integration-module:ridgeline@1.0.0")), "the verified module is cached");

    // A report of 20 events: 16 are looked at; the module's report reaches live.
    const events = Array.from({ length: 20 }, (_, i) => ({ type: "status", details: `d${i}`, state: "" }));
    await deliver("integration://gsi", { integrationId: GAME.id, payload: { events } });
    await deliver("integration://gsi", { integrationId: "unknown", payload: { events } });
    await deliver("integration://gsi", { integrationId: GAME.id, payload: { map: { name: "de_ridge", mode: "ranked", round: 4, team_ct: { score: 3 }, team_t: { score: 1 } } } });
    // The worker hands events on in the order it got them: once the last report's two are in,
    // whatever the first two let through is in too.
    const all = await until("the last report's events", async () => {
      const e = await page.evaluate(() => window.__corvelTest.integrations.events());
      const start = e.findIndex(([, x]) => x.type === "matchStart");
      return start >= 0 && start < e.length - 1 && e;
    });
    assert.equal(all.length, 18, JSON.stringify(all));
    assert.deepEqual(all.slice(0, 16).map(([, e]) => e.details), events.slice(0, 16).map((e) => e.details));
    assert.deepEqual(all.slice(16).map(([id, e]) => [id, e.type]), [[GAME.id, "matchStart"], [GAME.id, "status"]]);
    const live = await page.evaluate(() => window.__corvelTest.integrations.state().live);
    assert.deepEqual(live, { [GAME.id]: { map: "de_ridge", mode: "ranked", details: "de_ridge 3 : 1", state: "Round 4" } });

    // After a page reload the verified cached module starts again, without a download.
    await control("/reset", {});
    await page.reload();
    await signIn(page);
    await until("the worker after the reload", () => page.evaluate(() => window.__workers.length === 1));
    const fetched = await control("/requests?route=/integrations/modules/ridgeline-1.0.0.js");
    assert.equal(fetched.length, 0, "the cached module was used");
  });

  it("offers setup while the game is played: Escape snoozes it for 7 days, Don't ask again for good, both across a reload", async (t) => {
    const { page, start } = await openIntegrations(t);
    await playing(page, GAME);
    await dialog(page).waitFor();
    await dialog(page).getByText(`We noticed you're playing ${GAME.name}`).waitFor();
    await dialog(page).getByText(`${GAME.name} · 01/06`).waitFor();
    const before = Date.now();
    await page.keyboard.press("Escape");
    await dialog(page).waitFor({ state: "detached" });
    const until7 = await page.evaluate(() => JSON.parse(localStorage.getItem("corvel-game-integrations")).dismissed.ridgeline);
    const week = 168 * 3600 * 1000;
    assert.ok(until7 >= before + week && until7 <= Date.now() + week, `${until7}`);

    await start();
    await playing(page, GAME);
    // The prompt decides as it renders the playing game.
    await frames(page);
    assert.equal(await dialog(page).count(), 0, "snoozed across the reload");

    // A snooze that has run out: the dialog again; its last step's "Don't ask again" is for good.
    await page.evaluate(() => localStorage.setItem("corvel-game-integrations", JSON.stringify({ features: {}, dismissed: { ridgeline: Date.now() - 1 } })));
    await start();
    await playing(page, GAME);
    await dialog(page).waitFor();
    for (let i = 0; i < 5; i++) await page.keyboard.press("ArrowRight");
    await dialog(page).getByText("Turn it on?").waitFor();
    await dialog(page).getByRole("button", { name: "Don't ask again" }).click();
    await dialog(page).waitFor({ state: "detached" });
    await start();
    await playing(page, GAME);
    await frames(page);
    assert.equal(await dialog(page).count(), 0);
    assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem("corvel-game-integrations")).dismissed.ridgeline), 0);
  });

  it("shows the host's refusal in the dialog as it is, and stays open on its last step once enabled", async (t) => {
    let refuse = true;
    const { page, state } = await openIntegrations(t, { install: () => (refuse ? NO_CFG : null) });
    await playing(page, GAME);
    await dialog(page).waitFor();
    await dialog(page).getByRole("button", { name: "Next" }).click();
    await dialog(page).getByText("Live match in your status").waitFor();
    await dialog(page).getByRole("button", { name: "Back" }).click();
    await dialog(page).getByText(`We noticed you're playing ${GAME.name}`).waitFor();
    for (let i = 0; i < 5; i++) await page.keyboard.press("ArrowRight");
    const toggle = dialog(page).getByRole("switch", { name: `Enable ${GAME.name} integration` });
    await toggle.click();
    await dialog(page).getByRole("alert").filter({ hasText: NO_CFG }).waitFor();
    assert.equal(await dialog(page).getByRole("alert").innerText(), NO_CFG);

    refuse = false;
    await toggle.click();
    await dialog(page).getByText("You're set").waitFor();
    await dialog(page).getByText(`Restart ${GAME.name} to finish — it reads this when it starts.`).waitFor();
    assert.ok((await state()).installed[GAME.id]);
    await dialog(page).getByRole("button", { name: "Done" }).click();
    await dialog(page).waitFor({ state: "detached" });
  });

  it("turns a game on and off from the Game integrations tab, with the host's texts, its features and a lost setup file", async (t) => {
    let refusal = "Invalid config folder.";
    const { page, host, start, deliver } = await openIntegrations(t, { install: () => refusal });
    const tab = page.locator("[data-settings-tab=games]");
    const sw = (name) => tab.getByRole("switch", { name });
    const enable = `Enable ${GAME.name} integration`;
    await navigateInPage(page, "/settings?tab=games");
    await tab.getByText("Turn it on, then start (or restart) the game.").waitFor();
    await sw(enable).click();
    await toastShown(page, "Invalid config folder.");
    assert.equal(await sw(enable).getAttribute("aria-checked"), "false");

    refusal = null;
    await sw(enable).click();
    await toastShown(page, `${GAME.name} is on. Start the game — or restart it — to finish.`);
    await tab.getByText("On. Waiting for the game — if it was running when you turned this on, restart it.").waitFor();
    const features = [
      ["Live match in your status", "true"],
      ["Match recaps", "true"],
      ["Squad board", "false"],
      ["Spectator tips", "false"],
    ];
    for (const [name, on] of features) assert.equal(await sw(name).getAttribute("aria-checked"), on, name);
    await tab.getByText("Corvel asks where, after each match.").waitFor();
    await sw("Squad board").click();
    await until("the squad choice stored", () => page.evaluate(() => JSON.parse(localStorage.getItem("corvel-game-integrations") ?? "{}").features?.ridgeline?.squad === true));

    // A live match shows in the hint.
    await deliver("integration://gsi", { integrationId: GAME.id, payload: { map: { name: "de_ridge", round: 4, team_ct: { score: 3 }, team_t: { score: 1 } } } });
    await tab.getByText("de_ridge 3 : 1 — Round 4").waitFor();

    // The game's file went missing: the tab offers to set it up again.
    host.installed[GAME.id].cfgPresent = false;
    await start();
    await navigateInPage(page, "/settings?tab=games");
    await tab.getByText("The game's setup file is gone — a reinstall or a file check in Steam removes it.").waitFor();
    await tab.getByRole("button", { name: "Set up again" }).click();
    await toastShown(page, `${GAME.name} is set up again. Restart the game to finish.`);
    assert.equal(host.installed[GAME.id].cfgPresent, true);

    await sw(enable).click();
    await toastShown(page, `${GAME.name} is off. It stops reporting the next time the game starts.`);
    await tab.getByText("Turn it on, then start (or restart) the game.").waitFor();
    assert.equal(await sw("Squad board").count(), 0);
    assert.deepEqual(host.installed, {});
  });
});
