// Game activity in Chromium against the test platform: the bridge stub answers the running
// games, the page reports the first as the user's activity, and a friend sees it in their
// presence; switching detection off withdraws it.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { control, navigateInPage, setUpRig, signIn, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });
const CARA = ["cara@corvel.test", "cara-plays-4", ""];
const GAME = { name: "Ridgeline Tactics", exe_name: "ridgeline.exe", id: "app_ridgeline", icon: "ic0ffee", cover: "c0ver", steam_app_id: "3141590" };
const ROUTE = "/api/users/activity";

const presenceOf = (page, id) => page.evaluate((u) => window.__corvelTest.presence.users()[u] ?? null, id);
const activityRequests = async () => (await control(`/requests?route=${encodeURIComponent(ROUTE)}`)).map((r) => ({ method: r.method, body: r.body }));

describe("game activity", () => {
  it("a detected game reaches the platform and a friend's presence; the invite item offers it; switching off withdraws it", async (t) => {
    await control("/reset", {});
    // The friend's host finds no game.
    const friend = await rig.open(t);
    await friend.page.goto(rig.origin);
    await signIn(friend.page, CARA);

    const me = await rig.open(t);
    // Two games running: only the first is reported.
    await me.context.addInitScript((game) => {
      window.__bridgeHandlers.get_running_games = () => [game, { ...game, name: "Second Game", id: "app_second" }];
    }, GAME);
    await me.page.goto(rig.origin);
    await signIn(me.page);

    await until("the activity post", async () => (await activityRequests()).length === 1);
    assert.deepEqual(await activityRequests(), [
      { method: "POST", body: { name: "Ridgeline Tactics", type: "playing", appId: "app_ridgeline", iconHash: "ic0ffee", details: "", state: "" } },
    ]);
    const stored = await control("/activity/of?userId=u_demo");
    assert.equal(stored.activityName, "Ridgeline Tactics");
    assert.equal(stored.activityType, "playing");
    await until("the friend's view of the game", async () => (await presenceOf(friend.page, "u_demo"))?.activityName === "Ridgeline Tactics");
    const seen = await presenceOf(friend.page, "u_demo");
    assert.equal(seen.activityType, "playing");
    assert.equal(seen.activityAppId, "app_ridgeline");

    // The composer offers an invite to the game being played. The page takes the game on once
    // the platform has answered the post, and an open menu keeps what it was opened with.
    await me.page.waitForFunction(() => window.__corvelTest.integrations.playingGame()?.name === "Ridgeline Tactics");
    await navigateInPage(me.page, "/servers/s_hq/channels/c_hq_general");
    await me.page.click('[aria-label="Upload and more"]');
    await me.page.getByRole("menuitem", { name: "Invite to play Ridgeline Tactics" }).waitFor();
    await me.page.keyboard.press("Escape");

    await navigateInPage(me.page, "/settings?tab=desktop");
    const sw = me.page.getByRole("switch", { name: "Game Activity" });
    assert.equal(await sw.getAttribute("aria-checked"), "true");
    await sw.click();
    await until("the withdrawal", async () => (await activityRequests()).some((r) => r.method === "DELETE"));
    assert.equal(await me.page.evaluate(() => localStorage.getItem("corvel-game-detection")), "false");
    await until("the friend's view without a game", async () => !(await presenceOf(friend.page, "u_demo"))?.activityName);
    assert.equal((await control("/activity/of?userId=u_demo")).activityName, null);
    assert.deepEqual((await activityRequests()).map((r) => r.method), ["POST", "DELETE"]);
  });
});
