// Servers, channels and rights in Chromium against the test platform: the signed-in user's
// seeded servers, and a second user changing things through REST.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { URLS, control, setUpRig, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });

// The signed-in user: a moderator in Demo HQ, a plain member of Bob's Den (whose
// announcements channel is read-only), the owner of the guild. Bob acts through REST.
const ME = { id: "u_alice", login: ["alice@example.com", "correct-horse-9", ""] };
const BOB = { id: "u_bob", email: "bob@example.com", password: "battery-staple-7" };

async function rest(token, path, body, method) {
  const r = await fetch(`${URLS.rest}${path}`, {
    method: method ?? (body === undefined ? "GET" : "POST"),
    headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: r.status, body: await r.json() };
}

async function bob() {
  const r = await fetch(`${URLS.rest}/api/auth/login`, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(BOB) });
  const { accessToken } = await r.json();
  return (path, body, method) => rest(accessToken, path, body, method);
}

const state = (page) => page.evaluate(() => window.__corvelTest.servers.state());
const can = (page, ...args) => page.evaluate((a) => window.__corvelTest.permissions.checkPermission(...a), args);

async function signIn(page, login = ME.login) {
  await page.goto(rig.origin);
  await page.waitForFunction(() => window.__corvelTest?.session && !window.__corvelTest.session.state().isLoading);
  assert.equal(await page.evaluate((a) => window.__corvelTest.session.login(...a), login), true);
  await until("SESSION_READY's servers", async () => (await state(page)).readStatesHydrated);
  await page.evaluate(() => window.__corvelTest.servers.recordNavigation());
}

/** Signed in after a reset; with `clock` the page's timers run on Playwright's clock. */
async function signedIn(t, { clock = false } = {}) {
  await control("/reset", {});
  const opened = await rig.open(t);
  if (clock) await opened.page.clock.install();
  await signIn(opened.page);
  return opened;
}

const channelIds = async (page, serverId) => ((await state(page)).serverChannels[serverId] ?? []).map((c) => c.id);

describe("servers and rights", () => {
  it("sign-in hydrates the seeded servers, channels, unread counts and rights", async (t) => {
    const { page, errors } = await signedIn(t);
    const s = await state(page);
    assert.deepEqual(s.servers.map((x) => x.id).sort(), ["s_den", "s_guild", "s_hq"]);
    assert.deepEqual(s.serverChannels.s_den.map((c) => [c.id, c.serverId]), [["c_den_chat", "s_den"], ["c_den_news", "s_den"], ["c_den_voice", "s_den"]]);
    assert.deepEqual(s.serverCategories.s_hq.map((c) => c.id), ["k_hq_text", "k_hq_voice"]);
    assert.deepEqual([s.unreadCounts, s.serverUnreadTotals.s_den], [{ c_den_chat: 1 }, 1]);
    assert.deepEqual(s.myMemberData, { s_hq: { nickname: "Al" }, s_den: { nickname: "Ally" } });
    const rights = await page.evaluate(() => {
      const p = window.__corvelTest.permissions;
      return {
        denChat: p.checkPermission("s_den", "SEND_MESSAGES", "c_den_chat"),
        denNews: p.checkPermission("s_den", "SEND_MESSAGES", "c_den_news"),
        denKick: p.checkPermission("s_den", "KICK_MEMBERS"),
        hqKick: p.checkPermission("s_hq", "KICK_MEMBERS"),
        hqStaff: p.checkPermission("s_hq", "VIEW_CHANNELS", "c_hq_staff"),
        hqPins: p.checkPermission("s_hq", "PIN_MESSAGES"),
        guildAdmin: p.checkPermission("s_guild", "ADMINISTRATOR"),
        outranksOwner: p.outranksMember("s_hq", "u_demo", []),
      };
    });
    assert.deepEqual(rights, { denChat: true, denNews: false, denKick: false, hqKick: true, hqStaff: true, hqPins: true, guildAdmin: true, outranksOwner: false });
    assert.deepEqual(errors, []);
  });

  it("another member's new channel arrives", async (t) => {
    const { page } = await signedIn(t);
    const b = await bob();
    const made = await b("/create_channel", { serverId: "s_den", name: "patch-notes", type: "text", nonce: "bob_1" });
    assert.equal(made.status, 200);
    await until("the new channel", async () => (await channelIds(page, "s_den")).includes(made.body.channel.id));
    const row = (await state(page)).serverChannels.s_den.find((c) => c.id === made.body.channel.id);
    assert.deepEqual([row.name, row.type, row.serverId], ["patch-notes", "text", "s_den"]);
  });

  it("the user's own create leaves one row whether the echo or the answer comes first", async (t) => {
    await control("/reset", {});
    const { page } = await rig.open(t);
    // Holds the gateway's CHANNEL_CREATE frames while `holding` is on.
    const held = [];
    let holding = false;
    let toPage;
    await page.routeWebSocket(new RegExp(`:${new URL(URLS.gateway).port}/`), (ws) => {
      const server = ws.connectToServer();
      toPage = ws;
      ws.onMessage((m) => server.send(m));
      server.onMessage((m) => (holding && String(m).includes('"CHANNEL_CREATE"') ? held.push(m) : ws.send(m)));
    });
    await signIn(page);
    await page.evaluate(() => window.__corvelTest.gateway.watch("CHANNEL_CREATE"));
    const create = (name) => page.evaluate((n) => window.__corvelTest.servers.channels.createChannel({ name: n, type: "text", serverId: "s_guild" }), name);

    // Echo first: the platform holds its answer back.
    await control("/scenario", { route: "/create_channel", delayMs: 600, times: 1 });
    const echoFirst = await create("echo-first");
    assert.equal(echoFirst.success, true);
    // Answer first: the echo is held until the answer is in.
    holding = true;
    const answerFirst = await create("answer-first");
    assert.equal(answerFirst.success, true);
    await until("the held echo", () => held.length === 1);
    holding = false;
    toPage.send(held.shift());
    await until("the held echo routed", () => page.evaluate(() => window.__corvelTest.gateway.seen().filter((s) => s.event === "CHANNEL_CREATE").length === 2));
    const rows = (await state(page)).serverChannels.s_guild;
    assert.deepEqual(
      rows.map((c) => c.name),
      ["general", "raid-planning", "echo-first", "answer-first"],
    );
    assert.deepEqual(rows.slice(2).map((c) => c.id), [echoFirst.channelId, answerFirst.channelId]);
  });

  it("a refused create rolls back, and the platform's 403 comes back as {success false, error}", async (t) => {
    const { page } = await signedIn(t);
    await control("/scenario", { route: "/create_channel", status: 500, body: { message: "Database unavailable" }, times: 1 });
    const failed = await page.evaluate(() => window.__corvelTest.servers.channels.createChannel({ name: "x", type: "text", serverId: "s_guild" }));
    assert.deepEqual(failed, { success: false, error: "Database unavailable" });
    assert.deepEqual(await channelIds(page, "s_guild"), ["c_guild_general", "c_guild_raids"]);
    // A plain member of Bob's Den may not make channels there: the platform says so.
    const refused = await page.evaluate(() => window.__corvelTest.servers.channels.createChannel({ name: "x", type: "text", serverId: "s_den" }));
    assert.deepEqual(refused, { success: false, error: "You do not have permission to do that" });
    assert.equal((await channelIds(page, "s_den")).length, 3);
  });

  it("a refused delete keeps the server in its place", async (t) => {
    const { page } = await signedIn(t);
    const before = (await state(page)).servers.map((x) => x.id);
    const res = await page.evaluate(() => window.__corvelTest.servers.actions.deleteServer("s_den"));
    assert.deepEqual(res, { success: false, error: "Only the owner can delete the server" });
    const after = await state(page);
    assert.deepEqual(after.servers.map((x) => x.id), before);
    assert.equal(after.serverChannels.s_den.length, 3);
  });

  it("a role change arrives as PERMISSION_UPDATE and flips checkPermission", async (t) => {
    const { page } = await signedIn(t);
    await page.evaluate(() => window.__corvelTest.gateway.watch("PERMISSION_UPDATE"));
    const b = await bob();
    assert.equal(await can(page, "s_den", "KICK_MEMBERS"), false);
    const role = await b("/servers/s_den/roles", { name: "Bouncer", permissions: 2 ** 5, color: "#ff0000" });
    assert.equal(role.status, 200);
    assert.equal((await b(`/servers/s_den/members/${ME.id}/roles`, { roles: [role.body.role.id] }, "PUT")).status, 200);
    await until("the right to kick", () => can(page, "s_den", "KICK_MEMBERS"));
    const [last] = (await page.evaluate(() => window.__corvelTest.gateway.seen())).slice(-1);
    assert.deepEqual([last.payload.affectedUserId, last.payload.myRoleIds], [ME.id, [role.body.role.id]]);
    const den = (await state(page)).servers.find((x) => x.id === "s_den");
    assert.deepEqual(den.member_roles[ME.id], [role.body.role.id]);
    // Taken away again, and a channel overwrite on top.
    await b(`/servers/s_den/members/${ME.id}/roles`, { roles: [] }, "PUT");
    await until("the right gone", async () => !(await can(page, "s_den", "KICK_MEMBERS")));
    await b(`/channels/c_den_chat/permissions/user/${ME.id}`, { allow: 0, deny: 2 ** 8 }, "PUT");
    await until("the overwrite", async () => !(await can(page, "s_den", "SEND_MESSAGES", "c_den_chat")));
    // The user has no right to change roles; the platform refuses.
    const mine = await page.evaluate(() => window.__corvelTest.roles.createRole("s_den", { name: "Mine" }));
    assert.equal(mine, null);
    assert.equal(await page.evaluate(() => window.__corvelTest.roles.state().error), "You do not have permission to do that");
  });

  it("a time-out counts down and a cleared one goes", async (t) => {
    const { page } = await signedIn(t, { clock: true });
    const b = await bob();
    assert.equal((await b(`/api/servers/s_den/members/${ME.id}/timeout`, { durationSeconds: 30 }, "PUT")).status, 200);
    const first = await until("the time-out", () => page.evaluate(() => window.__corvelTest.timeouts.remaining("s_den")));
    assert.ok(first > 25 && first <= 30, String(first));
    await page.clock.fastForward(1100);
    assert.ok((await page.evaluate(() => window.__corvelTest.timeouts.remaining("s_den"))) < first);
    assert.equal((await b(`/api/servers/s_den/members/${ME.id}/timeout`, undefined, "DELETE")).status, 200);
    await until("the time-out cleared", async () => (await page.evaluate(() => window.__corvelTest.timeouts.remaining("s_den"))) === 0);
    // Nobody times out the owner.
    const u = await page.evaluate(() => window.__corvelTest.session.apiFetch(`${window.__corvelTest.session.endpoints.BASE_URL}/api/servers/s_den/members/u_bob/timeout`, { method: "PUT", body: { durationSeconds: 5 } }));
    assert.deepEqual([u.ok, u.error.status], [false, 403]);
  });

  it("a kick removes the server and says so", async (t) => {
    const { page } = await signedIn(t);
    await page.evaluate(() => {
      const s = window.__corvelTest.servers;
      s.actions.setCurrentServer(s.state().servers.find((x) => x.id === "s_den"));
    });
    const b = await bob();
    assert.equal((await b("/remove_member", { server_id: "s_den", member_id: ME.id })).status, 200);
    await page.getByText("Server Access Removed — You have been kicked from Bob's Den").waitFor();
    const s = await state(page);
    assert.deepEqual([s.servers.some((x) => x.id === "s_den"), s.currentServer, s.serverChannels.s_den], [false, null, undefined]);
    // The move away may follow the notice by a moment.
    await page.waitForFunction(() => window.__corvelTest.servers.navigations().length > 0);
    assert.deepEqual(await page.evaluate(() => window.__corvelTest.servers.navigations()), ["/app"]);
  });

  it("a withheld ready shows the notice; the next ready removes it", async (t) => {
    await control("/reset", {});
    await control("/gateway/mode", { withholdReady: true });
    const { page } = await rig.open(t);
    await page.goto(rig.origin);
    await page.waitForFunction(() => window.__corvelTest?.session && !window.__corvelTest.session.state().isLoading);
    assert.equal(await page.evaluate((a) => window.__corvelTest.session.login(...a), ME.login), true);
    await until("a gateway session", async () => (await control("/gateway/sessions")).length === 1);
    // The readiness watchdog gives up after its last re-request; its event is routed as the gateway's would be.
    await control("/gateway/inject", { event: "SESSION_READY_FAILED", payload: { reason: "timeout" } });
    const notice = page.getByText("Couldn't load your servers and messages. Check your connection, then reload.");
    await notice.waitFor();
    await control("/gateway/mode", { withholdReady: false });
    await page.evaluate(() => window.__corvelTest.gateway.emit("request_session_ready"));
    await until("SESSION_READY's servers", async () => (await state(page)).servers.length === 3);
    await notice.waitFor({ state: "detached" });
  });

  it("after sign-out and sign-in as the second user nothing of the first remains", async (t) => {
    const { page } = await signedIn(t);
    await page.evaluate(() => {
      const s = window.__corvelTest.servers;
      const hq = s.state().servers.find((x) => x.id === "s_hq");
      s.actions.setCurrentServer(hq);
      s.channels.setCurrentChannel(s.state().serverChannels.s_hq[0]);
    });
    const b = await bob();
    await b(`/api/servers/s_den/members/${ME.id}/timeout`, { durationSeconds: 600 }, "PUT");
    await until("the time-out", () => page.evaluate(() => window.__corvelTest.timeouts.remaining("s_den")));
    await page.evaluate(() => window.__corvelTest.session.logout());
    const empty = await page.evaluate(() => ({
      s: window.__corvelTest.servers.state(),
      seeds: window.__corvelTest.permissions.state().seeds,
      mine: window.__corvelTest.timeouts.state().mine,
    }));
    assert.deepEqual([empty.s.servers, empty.s.currentServer, empty.s.currentChannel, empty.seeds, empty.mine], [[], null, null, {}, {}]);
    await page.evaluate(() => window.__corvelTest.servers.store.setState({ readStatesHydrated: false }));
    await signIn(page, [BOB.email, BOB.password, ""]);
    const s = await state(page);
    assert.deepEqual(s.servers.map((x) => x.id).sort(), ["s_den", "s_guild"]);
    assert.deepEqual([s.currentServer, s.currentChannel, s.myMemberData], [null, null, {}]);
    assert.deepEqual(Object.keys(await page.evaluate(() => window.__corvelTest.permissions.state().seeds)).sort(), ["s_den", "s_guild"]);
    assert.equal(await can(page, "s_den", "ADMINISTRATOR"), true);
  });
});
