// Friends and requests between two signed-in people, through the friend store's test hook
// (the friends views come later) against the test platform.
import { test } from "node:test";
import assert from "node:assert/strict";
import { control, navigateInPage, setUpRig, signIn, until, URLS } from "./harness.mjs";

const rig = setUpRig({ platform: true });
const API = URLS.rest;
const KAI = ["kai@corvel.test", "kai-plays-1", ""];
const HANA = ["hana@corvel.test", "hana-plays-9", ""];

async function person(t, account) {
  const { page } = await rig.open(t);
  await page.goto(rig.origin);
  await signIn(page, account);
  // Away from the home page, whose friends queries would refetch the server's lists over the
  // events these tests make up.
  await navigateInPage(page, "/saved-messages");
  await page.waitForFunction(() => window.__corvelTest?.friends);
  const call = (name, ...args) => page.evaluate(([n, a]) => window.__corvelTest.friends[n](...a), [name, args]);
  const state = () => call("state");
  return { page, call, state };
}

const ids = (list, key) => list.map((x) => x[key]).sort();

test("a request from A reaches B, B accepts, and both see the friendship", async (t) => {
  await control("/reset", {});
  const a = await person(t, undefined);
  const b = await person(t, KAI);
  assert.equal((await b.call("getPendingRequests")).success, true);

  const sent = await a.call("sendFriendRequest", "u_kai", "good game", { name: "Kai", username: "kai" });
  assert.equal(sent.success, true);
  // The seeded sent list was not loaded on this page: only the new request.
  assert.deepEqual(ids((await a.state()).sentRequests, "receiverId"), ["u_kai"]);
  await until("B's incoming request", async () => (await b.state()).pendingRequests.some((r) => r.senderId === "u_demo" && r.message === "good game"));
  // A's own echo was dropped: one entry, under the server's id, and no nonce left.
  assert.equal((await a.state()).sentRequests.length, 1);
  assert.deepEqual(await a.call("pendingNonces"), []);

  assert.deepEqual(await b.call("acceptFriendRequest", "u_demo"), { success: true });
  await until("A's new friend", async () => (await a.state()).friends.some((f) => f.otherUserId === "u_kai"));
  await until("A's sent request gone", async () => (await a.state()).sentRequests.length === 0);
  await until("B's friends reloaded", async () => (await b.state()).friends.some((f) => f.otherUserId === "u_demo"));
  const model = await control("/social/model?user=u_kai");
  assert.deepEqual(model.friendships, [["u_demo", "u_kai"]]);
  assert.deepEqual(model.requests, []);
});

test("a refused accept puts the row back; a failed friends load keeps the list; a repeated FRIEND_ADD adds nothing", async (t) => {
  await control("/reset", {});
  const a = await person(t, undefined);
  assert.equal((await a.call("loadAllRelationships")).success, true);
  const before = await a.state();
  assert.deepEqual(ids(before.pendingRequests, "senderId"), ["u_dan", "u_hana"]);
  assert.deepEqual(ids(before.sentRequests, "receiverId"), ["u_ivan"]);
  assert.equal(await a.call("getDmBlockState", "u_jade"), "blocked_by_me");

  await control("/scenario", { route: "/friends/requests/accept", status: 500, body: { success: false }, times: 1 });
  const refused = await a.call("acceptFriendRequest", "u_dan");
  assert.deepEqual(refused, { success: false, error: "Failed to accept friend request" });
  assert.deepEqual((await a.state()).pendingRequests, before.pendingRequests);
  assert.equal((await control("/social/model?user=u_dan")).requests.length, 1);

  await control("/scenario", { route: "/friends/list", status: 500, body: { message: "Friends are resting" }, times: 1 });
  assert.deepEqual(await a.call("getFriends"), { success: false, error: "Friends are resting" });
  const after = await a.state();
  assert.deepEqual(after.friends, before.friends);
  assert.equal(after.error, "Friends are resting");

  const add = { id: "fs_again", userId: "u_alice", friendId: "u_demo", status: "friends", details: { name: "Alice" } };
  for (let i = 0; i < 2; i++) await control("/gateway/emit", { to: "u_demo", event: "FRIEND_ADD", payload: add });
  await control("/gateway/emit", { to: "u_demo", event: "FRIEND_ADD", payload: { ...add, userId: "u_max" } });
  await until("the new friend from the third event", async () => (await a.state()).friends.some((f) => f.otherUserId === "u_max"));
  const friends = (await a.state()).friends.map((f) => f.otherUserId);
  assert.equal(friends.filter((x) => x === "u_alice").length, 1);
  assert.equal(friends.length, before.friends.length + 1);
});

test("a block by B clears the requests between them and marks B as blocking", async (t) => {
  await control("/reset", {});
  const a = await person(t, undefined);
  const b = await person(t, HANA);
  assert.equal((await a.call("loadAllRelationships")).success, true);
  assert.ok((await a.state()).pendingRequests.some((r) => r.senderId === "u_hana"));

  assert.deepEqual(await b.call("blockUser", "u_demo"), { success: true });
  await until("Hana's request gone", async () => !(await a.state()).pendingRequests.some((r) => r.senderId === "u_hana"));
  assert.equal(await a.call("getDmBlockState", "u_hana"), "blocked_by_them");
  assert.ok((await a.state()).pendingRequests.some((r) => r.senderId === "u_dan"), "other requests stay");
  assert.equal(await b.call("getDmBlockState", "u_demo"), "blocked_by_me");
  // The platform refuses the blocked pair's messages both ways.
  const send = (p, to) =>
    p.page.evaluate(async ([api, receiverId]) => {
      const jwt = window.__corvelTest.session.state().jwt;
      const r = await fetch(`${api}/send_message`, { method: "POST", headers: { Authorization: `Bearer ${jwt}`, "Content-Type": "application/json" }, body: JSON.stringify({ content: "hello?", isDirect: true, receiverId }) });
      return [r.status, (await r.json()).type];
    }, [API, to]);
  assert.deepEqual(await send(a, "u_hana"), [403, "blocked_by_receiver"]);
  assert.deepEqual(await send(b, "u_demo"), [403, "blocked_by_sender"]);
  assert.deepEqual((await control("/social/model?user=u_hana")).blocks, [["u_hana", "u_demo"]]);
});
