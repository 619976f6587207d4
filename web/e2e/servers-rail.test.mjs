// The server rail, joining by invite, the invite landing page, screening and discovery in
// Chromium against the test platform, with Ivan, who owns the screening server, acting through REST.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { URLS, control, navigateInPage, setUpRig, signIn, toastShown, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });
const IVAN = { email: "ivan@corvel.test", password: "ivan-plays-3" };

async function restAs(account) {
  const r = await fetch(`${URLS.rest}/api/auth/login`, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(account) });
  const { accessToken } = await r.json();
  return async (path, body) => {
    const res = await fetch(`${URLS.rest}${path}`, {
      method: body === undefined ? "GET" : "POST",
      headers: { "Content-Type": "application/json", Authorization: `Bearer ${accessToken}` },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    return { status: res.status, body: await res.json() };
  };
}

const requests = (route) => control(`/requests?route=${encodeURIComponent(route)}`);
const railIds = (page) => page.$$eval(".server-rail .rail-server", (els) => els.map((e) => e.getAttribute("data-server-id")));
const screening = (page, id) => page.evaluate((s) => window.__corvelTest.screening.state().screeningStatus[s] ?? null, id);

async function openDemo(t, path = "/dashboard") {
  await control("/reset", {});
  const opened = await rig.open(t);
  await opened.page.goto(rig.origin);
  await signIn(opened.page);
  await until("the session's servers", () => opened.page.evaluate(() => window.__corvelTest.servers.state().readStatesHydrated));
  if (path) await navigateInPage(opened.page, path);
  return opened;
}

async function joinByDialog(page, text) {
  await page.click(".rail-add");
  const dialog = page.locator('[role="dialog"]', { hasText: "Create a server" });
  await dialog.getByRole("tab", { name: "Join" }).click();
  const field = page.getByLabel("Invite link or code");
  await field.click();
  await page.evaluate((x) => navigator.clipboard.writeText(x), text);
  await page.keyboard.press("Control+V");
  await page.locator(".server-modal-submit").click();
}

describe("server rail", () => {
  it("shows four servers with nothing pinned; a pasted link joins by its code and pins the new one with the four", async (t) => {
    const { page, context } = await openDemo(t);
    await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: rig.origin });
    await until("four on the rail", async () => (await railIds(page)).length === 4);
    assert.deepEqual(await railIds(page), ["s_hq", "s_den", "s_guild", "s_lane"]);
    assert.equal((await page.locator(".rail-drawer-count").innerText()).trim(), "2");
    await page.click(".rail-drawer-button");
    assert.deepEqual(await page.$$eval(".server-drawer-row", (els) => els.map((e) => e.getAttribute("data-server-id"))), ["s_owls", "s_forge"]);
    await page.click(".rail-drawer-button");

    await joinByDialog(page, "  have a look: https://corvel.test/invite/speed  ");
    await toastShown(page, "You've joined the server");
    await until("the new server's page", () => page.evaluate(() => location.pathname.startsWith("/servers/s_pub_speed")));
    const joins = await requests("/join_server_by_invite");
    assert.deepEqual(joins.map((r) => r.body), [{ invite_code: "speed", join_type: "invite_code" }]);
    await until("five on the rail", async () => (await railIds(page)).length === 5);
    assert.deepEqual(await railIds(page), ["s_pub_speed", "s_hq", "s_den", "s_guild", "s_lane"]);
    assert.equal((await page.locator(".rail-drawer-count").innerText()).trim(), "2");
    const pinned = await page.evaluate(() => JSON.parse(localStorage.getItem("pinnedServers_u_demo")));
    assert.deepEqual(pinned, ["s_pub_speed", "s_hq", "s_den", "s_guild", "s_lane"]);
    // The home route has no current server.
    await page.click(".rail-home");
    await until("no current server", () => page.evaluate(() => window.__corvelTest.servers.state().currentServer === null));
  });

  it("the drawer button shows while the drawer holds servers or an icon is dragged, and never as an empty count", async (t) => {
    await control("/reset", {});
    // Every server pinned: the drawer is empty.
    const { page } = await rig.open(t, { init: () => localStorage.setItem("pinnedServers_u_demo", JSON.stringify(["s_hq", "s_den", "s_guild", "s_lane", "s_owls", "s_forge"])) });
    await page.goto(rig.origin);
    await signIn(page);
    await until("all six on the rail", async () => (await railIds(page)).length === 6);
    const button = page.locator(".rail-drawer-button");
    assert.equal(await button.count(), 0);
    // One drag that is given up, then one dropped on the button.
    const drag = (steps) =>
      page.evaluate((steps) => {
        const dt = (window.__dt ??= new DataTransfer());
        const at = { icon: '.rail-server[data-server-id="s_forge"]', button: ".rail-drawer-button" };
        for (const [type, on] of steps) document.querySelector(at[on]).dispatchEvent(new DragEvent(type, { dataTransfer: dt, bubbles: true, cancelable: true }));
      }, steps);
    for (const ending of [[["dragend", "icon"]], [["dragover", "button"], ["drop", "button"]]]) {
      await drag([["dragstart", "icon"]]);
      await button.waitFor();
      assert.equal((await button.innerText()).trim(), "");
      await drag(ending);
      if (ending.length === 1) await button.waitFor({ state: "detached" });
    }
    await until("the icon in the drawer", async () => (await railIds(page)).length === 5);
    assert.equal((await page.locator(".rail-drawer-count").innerText()).trim(), "1");
    await page.click(".rail-drawer-button");
    assert.deepEqual(await page.$$eval(".server-drawer-row", (els) => els.map((e) => e.getAttribute("data-server-id"))), ["s_forge"]);
  });

  it("the server menu fits the user's place, and Invite People puts the link on the clipboard", async (t) => {
    const { page, context } = await openDemo(t);
    await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: rig.origin });
    const items = async (id) => {
      await page.click(`.rail-server[data-server-id="${id}"]`, { button: "right" });
      const list = await page.$$eval(".server-menu [role=menuitem]", (els) => els.map((e) => e.textContent));
      await page.keyboard.press("Escape");
      return list;
    };
    await until("the rail", async () => (await railIds(page)).length === 4);
    assert.deepEqual(await items("s_den"), ["Invite People", "Notification Settings", "Server Profile", "Leave Server"]);
    // The owner's rights may arrive after the rail: the settings entry follows them.
    const owner = ["Invite People", "Server Settings", "Notification Settings", "Server Profile", "Delete Server"];
    await until("the owner's menu", async () => JSON.stringify(await items("s_hq")) === JSON.stringify(owner)).catch(() => {});
    assert.deepEqual(await items("s_hq"), owner);
    await page.click('.rail-server[data-server-id="s_hq"]', { button: "right" });
    await page.getByRole("menuitem", { name: "Invite People" }).click();
    await toastShown(page, "Invite URL copied to clipboard!");
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `${URLS.rest}/invite/demohq`);
  });

  it("a refused join shows the typed refusal's text in the dialog and keeps the lists", async (t) => {
    const { page } = await openDemo(t);
    await control("/scenario", { route: "/join_server_by_invite", status: 429, body: { success: false, type: "server_join_limit" }, times: 1 });
    await page.click(".rail-add");
    await page.getByRole("tab", { name: "Join" }).click();
    await page.getByLabel("Invite link or code").fill("tactics");
    await page.locator(".server-modal-submit").click();
    await page.getByText("You've joined too many servers today. Try again tomorrow.").waitFor();
    assert.equal((await railIds(page)).length, 4);
  });
});

describe("invite landing page", () => {
  it("an expired invite to a server that banned the user shows Access Denied", async (t) => {
    const { page } = await openDemo(t, "/invite/closedcircle");
    await page.getByText("Access Denied").waitFor();
    assert.match(await page.locator(".invite-page").innerText(), /You are banned from this server\./);
    assert.equal(await page.getByText("Invite Expired").count(), 0);
    await page.getByRole("button", { name: "Return to Dashboard" }).click();
    await until("the dashboard", () => page.evaluate(() => location.pathname === "/dashboard"));
  });

  it("an unknown code shows Invalid Invite with the lookup's message", async (t) => {
    const { page } = await openDemo(t, "/invite/nosuchcode");
    await page.getByText("Invalid Invite", { exact: true }).waitFor();
    assert.match(await page.locator(".invite-page").innerText(), /Invalid invite code/);
  });

  it("signed out, accepting goes through sign-in and back to the invite, which then joins", async (t) => {
    await control("/reset", {});
    const { page } = await rig.open(t);
    await page.goto(`${rig.origin}/invite/speed`);
    await page.getByText("You've been invited to join").waitFor();
    assert.match(await page.locator(".invite-page").innerText(), /Speedrunners Anonymous/);
    await page.getByRole("button", { name: "Accept Invite & Sign In" }).click();
    await until("the sign-in page", () => page.evaluate(() => location.pathname === "/login"));
    await signIn(page);
    await until("back at the invite", () => page.evaluate(() => location.pathname === "/invite/speed"));
    await page.getByRole("button", { name: "Accept Invite", exact: true }).click();
    await toastShown(page, "You've joined the server!");
    await until("the server", () => page.evaluate(() => location.pathname.startsWith("/servers/s_pub_speed")));
    assert.deepEqual((await requests("/join_server_by_invite")).map((r) => r.body), [{ invite_code: "speed", join_type: "invite_code" }]);
  });
});

describe("screening", () => {
  it("a join that requires screening leads to the gate, and the owner's approval lifts pending_approval live", async (t) => {
    const { page } = await openDemo(t);
    await page.click(".rail-add");
    await page.getByRole("tab", { name: "Join" }).click();
    await page.getByLabel("Invite link or code").fill("rulesgate");
    await page.locator(".server-modal-submit").click();
    await until("the screening server's page", () => page.evaluate(() => location.pathname === "/servers/s_rules"));
    assert.equal(await screening(page, "s_rules"), "pending_acceptance");
    // The server page draws the gate instead of the server.
    await page.getByText("Please review and accept the server rules to continue").waitFor();
    assert.equal(await page.locator(".channel-list").count(), 0);
    assert.deepEqual(await page.$$eval(".screening-rules li", (els) => els.map((e) => e.textContent)), ["Be kind to each other.", "No spoilers outside #spoilers.", "Have fun."]);
    const accept = page.getByRole("button", { name: "Accept", exact: true });
    assert.equal(await accept.isDisabled(), true);
    await page.getByLabel("I have read and agree to the server rules and terms").check();
    await accept.click();
    await page.getByText("Pending Approval").waitFor();
    assert.equal(await screening(page, "s_rules"), "pending_approval");

    const ivan = await restAs(IVAN);
    const pending = await ivan("/api/servers/s_rules/screening/pending");
    assert.deepEqual(pending.body.pending.map((p) => p.userId), ["u_demo"]);
    assert.equal((await ivan("/api/servers/s_rules/screening/approve", { userId: "u_demo" })).status, 200);
    await page.locator('.server-page[data-server-id="s_rules"] .channel-list').waitFor();
    assert.equal(await screening(page, "s_rules"), "accepted");
  });
});

describe("discovery", () => {
  it("pages by 16 and a newer filter aborts the older request", async (t) => {
    const { page } = await openDemo(t);
    await page.click(".rail-discover");
    await until("the dashboard's discovery", () => page.evaluate(() => location.pathname + location.search === "/dashboard?view=discover"));
    await navigateInPage(page, "/servers/discover");
    await until("a first page of 16", async () => (await page.locator(".discovery-card").count()) === 16);
    assert.equal((await page.locator(".discovery-page").innerText()).trim(), "Page 1");
    await page.getByRole("button", { name: "Next page" }).click();
    await until("page 2", async () => (await page.locator(".discovery-page").innerText()).trim() === "Page 2");
    await page.getByRole("button", { name: "Next page" }).click();
    await until("page 3", async () => (await page.locator(".discovery-page").innerText()).trim() === "Page 3");
    const offsets = (await requests("/discover/servers")).map((r) => [r.query.limit, r.query.offset]);
    assert.deepEqual([...new Map(offsets.map((o) => [o.join(), o])).values()], [["16", "0"], ["16", "16"], ["16", "32"]]);
    // 48 public servers: the third page is the last.
    await until("the last page", () => page.getByRole("button", { name: "Next page" }).isDisabled());
    assert.equal(await page.locator(".discovery-card").count(), 16);

    // The next request is held back; a second filter before it answers aborts it.
    const aborted = [];
    page.on("requestfailed", (r) => r.url().includes("/discover/servers") && aborted.push(new URL(r.url()).searchParams.get("tag")));
    await control("/scenario", { route: "/discover/servers", delayMs: 3000, times: 1 });
    await page.locator(".discovery-tag", { hasText: "music" }).click();
    await until("the held request", async () => (await requests("/discover/servers")).some((r) => r.query.tag === "music"));
    await page.locator(".discovery-tag", { hasText: "tech" }).click();
    await until("the tech filter's answer", async () => (await requests("/discover/servers")).some((r) => r.query.tag === "tech"));
    await until("the tech filter's cards", async () => (await page.locator(".discovery-grid").getAttribute("aria-busy")) === "false");
    await until("the aborted request", () => aborted.includes("music"));
    const last = (await requests("/discover/servers")).at(-1).query;
    assert.deepEqual([last.tag, last.offset, last.sort, last.type], ["tech", "0", "members", "public"]);
  });
});
