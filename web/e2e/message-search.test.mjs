// Message search in Chromium against the test platform: filters reach the platform and the
// found words are marked, a late answer to an older query is dropped, the platform keeps to
// what the user may read, and a result opens its message highlighted.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { URLS, control, DEMO_ACCOUNT, frames, pushedAddresses, recordPushes, setUpRig, signIn, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });
const ALICE = ["alice@example.com", "correct-horse-9", ""];
const CARA = ["cara@corvel.test", "cara-plays-4", ""];
const GENERAL = { kind: "channel", channelId: "c_hq_general", channelName: "general", serverId: "s_hq" };

async function openPanel(t, scope, account = DEMO_ACCOUNT) {
  const opened = await rig.open(t);
  await opened.page.goto(rig.origin);
  await signIn(opened.page, account);
  await opened.page.evaluate((s) => window.__corvelTest.search.mount(s), scope);
  await opened.page.waitForSelector(".message-search-panel");
  return opened;
}

async function post(from, channelId, content) {
  const r = await control("/messages/post", { from, channelId, content });
  return r.messages[0].id;
}

async function tokenOf(email, password) {
  const r = await fetch(`${URLS.rest}/api/auth/login`, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ email, password }) });
  return (await r.json()).accessToken;
}

async function search(token, path, query) {
  const r = await fetch(`${URLS.rest}${path}?${new URLSearchParams(query)}`, { headers: token ? { Authorization: `Bearer ${token}` } : {} });
  return { status: r.status, body: await r.json() };
}

const searches = async (route = "/api/search/messages") => control(`/requests?route=${encodeURIComponent(route)}`);
const countText = (page) => page.locator(".search-count").textContent({ timeout: 8000 });

describe("message search", () => {
  it("a filtered search sends its filters, shows the count and marks the words", async (t) => {
    await control("/reset", {});
    for (let i = 0; i < 3; i++) await post("u_alice", "c_hq_general", `Zebra crossing number ${i + 1}`);
    await post("u_cara", "c_hq_general", "A zebra from Cara");
    await post("u_alice", "c_hq_games", "zebra in another channel");
    const { page, errors } = await openPanel(t, GENERAL);
    await page.locator(".search-input").fill("zebra from:Alice");
    assert.equal(await countText(page), "3 results");
    const texts = await page.locator(".search-result-text").allTextContents();
    assert.deepEqual(texts, ["Zebra crossing number 3", "Zebra crossing number 2", "Zebra crossing number 1"]);
    assert.deepEqual(await page.locator(".search-result mark").allTextContents(), ["Zebra", "Zebra", "Zebra"]);
    assert.deepEqual(await page.locator(".search-chip").allTextContents(), ["from:Alice"]);
    const sent = (await searches()).at(-1).query;
    assert.deepEqual(sent, { q: "zebra", channel_id: "c_hq_general", limit: "25", offset: "0", sort: "newest", author_name: "Alice" });

    // Oldest first, then only filters: the text goes out as *.
    await page.getByRole("button", { name: "Oldest" }).click();
    await until("the oldest first", async () => (await page.locator(".search-result-text").first().textContent()) === "Zebra crossing number 1");
    await page.locator(".search-input").fill("from:Cara");
    await until("Cara's messages", async () => (await searches()).at(-1).query.q === "*" && (await page.locator(".search-result").count()) > 0);
    assert.equal((await searches()).at(-1).query.author_name, "Cara");
    assert.deepEqual(errors, []);
  });

  it("a late answer to an earlier query is dropped", async (t) => {
    await control("/reset", {});
    await post("u_alice", "c_hq_general", "quokka one");
    await post("u_alice", "c_hq_general", "quokka two");
    await post("u_alice", "c_hq_general", "quokka three, the last");
    await control("/search/delay", { q: "quokka", ms: 1500 });
    const { page } = await openPanel(t, GENERAL);
    const over = [];
    const done = (r) => new URL(r.url()).searchParams.get("q") === "quokka" && over.push(r);
    page.on("requestfinished", done);
    page.on("requestfailed", done);
    await page.locator(".search-input").fill("quokka");
    await until("the first search at the platform", async () => (await searches()).some((r) => r.query.q === "quokka"));
    await page.locator(".search-input").fill("quokka last");
    assert.equal(await countText(page), "1 result");
    // The first answer (three results) comes in well after the second, or is dropped unread.
    await until("the first search over", () => over.length > 0);
    await frames(page);
    assert.equal(await countText(page), "1 result");
    assert.deepEqual(await page.locator(".search-result-text").allTextContents(), ["quokka three, the last"]);
  });

  it("keeps to the channels the user may view and to the user's own conversations", async (t) => {
    await control("/reset", {});
    await post("u_alice", "c_hq_staff", "wombat plans for staff only");
    await post("u_alice", "c_hq_general", "wombat sighting");
    // Cara is no moderator: Demo HQ's #staff is closed to her.
    const cara = await openPanel(t, { kind: "server", serverId: "s_hq" }, CARA);
    await cara.page.locator(".search-input").fill("wombat");
    assert.equal(await countText(cara.page), "1 result");
    assert.deepEqual(await cara.page.locator(".search-result-channel").allTextContents(), ["#general"]);
    const alice = await openPanel(t, { kind: "server", serverId: "s_hq" }, ALICE);
    await alice.page.locator(".search-input").fill("wombat");
    assert.equal(await countText(alice.page), "2 results");
    // A direct conversation: only the pair's own messages.
    await control("/messages/post", { from: "u_alice", to: "u_demo", content: "numbat for demo" });
    await control("/messages/post", { from: "u_alice", to: "u_bob", content: "numbat for bob" });
    const demo = await openPanel(t, { kind: "dm", userId: "u_alice" });
    await demo.page.locator(".search-input").fill("numbat");
    assert.equal(await countText(demo.page), "1 result");
    assert.deepEqual(await demo.page.locator(".search-result-text").allTextContents(), ["numbat for demo"]);
    assert.equal((await searches("/api/search/dm")).at(-1).query.user_id, "u_alice");
  });

  it("the platform honours every filter, sort and page", async () => {
    await control("/reset", {});
    const demo = await tokenOf("demo@corvel.test", "corvel-demo-2026");
    const cara = await tokenOf(CARA[0], CARA[1]);
    const ping = await post("u_alice", "c_hq_games", "ping <@u_demo> look at https://corvel.test/x");
    const gg3 = await post("u_cara", "c_hq_games", "gg gg gg");
    const gg1 = await post("u_alice", "c_hq_games", "gg");
    const games = { channel_id: "c_hq_games" };
    const cases = [
      ["mentions", { ...games, q: "*", mentions: "demo" }, [ping]],
      ["has:link", { ...games, q: "*", has: "link" }, [ping]],
      ["before", { ...games, q: "*", before: "2026-12-11T00:00:00.000Z" }, ["m_3"]],
      ["after, newest first", { ...games, q: "*", after: "2026-12-11T00:00:00.000Z" }, [gg1, gg3, ping]],
      ["author by username, any case", { ...games, q: "match", author_name: "CARA" }, ["m_3"]],
      ["oldest first", { ...games, q: "gg", sort: "oldest" }, [gg3, gg1]],
      ["most found words first", { ...games, q: "gg", sort: "relevant" }, [gg3, gg1]],
      ["nothing is pinned", { ...games, q: "*", pinned: "true" }, []],
      ["has:image", { channel_id: "c_hq_general", q: "*", has: "image" }, ["g_0120"]],
      ["has:file", { channel_id: "c_hq_general", q: "*", has: "file" }, ["g_0200", "g_0120"]],
      ["several has values all hold", { channel_id: "c_hq_general", q: "*", has: "image,file" }, ["g_0120"]],
      ["a server's channel by name", { server_id: "s_hq", q: "match", channel_name: "games" }, ["m_3"]],
      ["a quoted phrase", { channel_id: "c_hq_archive", q: '"Archive message 9999"' }, ["a_09998"]],
      ["limit and offset", { channel_id: "c_hq_archive", q: "*", limit: "2", offset: "1" }, ["a_09998", "a_09997"]],
    ];
    for (const [name, query, ids] of cases) {
      const r = await search(demo, "/api/search/messages", query);
      assert.equal(r.status, 200, name);
      assert.deepEqual(r.body.messages.map((m) => m.id), ids, name);
    }
    assert.equal((await search(demo, "/api/search/messages", { channel_id: "c_hq_archive", q: "*", limit: "2" })).body.total, 10_000);

    const refusals = [
      ["no token", null, "/api/search/messages", { ...games, q: "gg" }, 401],
      ["a channel closed to the user", cara, "/api/search/messages", { channel_id: "c_hq_staff", q: "*" }, 403],
      ["a server the user is not in", cara, "/api/search/messages", { server_id: "s_den", q: "*" }, 403],
      ["no scope", demo, "/api/search/messages", { q: "gg" }, 400],
      ["an unknown has value", demo, "/api/search/messages", { ...games, q: "*", has: "banana" }, 400],
      ["a conversation with oneself", demo, "/api/search/dm", { user_id: "u_demo", q: "*" }, 404],
    ];
    for (const [name, token, path, query, status] of refusals) assert.equal((await search(token, path, query)).status, status, name);
  });

  it("a result opens its message highlighted, far back in the history", async (t) => {
    await control("/reset", {});
    const { page } = await openPanel(t, { kind: "channel", channelId: "c_hq_archive", channelName: "archive", serverId: "s_hq" });
    await page.locator(".search-input").fill('"Archive message 1234"');
    assert.equal(await countText(page), "1 result");
    await recordPushes(page);
    await page.locator(".search-result").click();
    await until("the channel's address with the message", async () => (await pushedAddresses(page)).some((u) => u.endsWith("/servers/s_hq/channels/c_hq_archive?msg=a_01233")));
    await page.locator('.message-row[data-message-id="a_01233"].message-highlighted').waitFor({ timeout: 10_000 });
    assert.equal(await page.locator(".message-list-scroller").getAttribute("data-highlighted-id"), "a_01233");
  });
});
