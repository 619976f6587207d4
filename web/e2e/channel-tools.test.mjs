// The server page's channel and category tools in Chromium against the test platform: the
// overwrite editor, the webhook manager, the server guide and the Channels & Roles browser.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { URLS, control, navigateInPage, setUpRig, signIn, toastShown, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });
const SEND_MESSAGES = 256;
const HOOK_URL = `${URLS.rest}/api/webhooks/wh_hq_build/seeded-build-bot-token`;

/** REST as the demo account, from the test's side (another device of the same user). */
async function asDemo(method, path, body) {
  const login = await fetch(`${URLS.rest}/api/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email: "demo@corvel.test", password: "corvel-demo-2026" }),
  });
  const { accessToken } = await login.json();
  const res = await fetch(`${URLS.rest}${path}`, { method, headers: { Authorization: `Bearer ${accessToken}`, "Content-Type": "application/json" }, body: body && JSON.stringify(body) });
  assert.ok(res.ok, `${method} ${path} answered ${res.status}`);
  return res.json();
}

async function openSignedIn(t, { reset = true } = {}) {
  if (reset) await control("/reset", {});
  const opened = await rig.open(t);
  const logs = [];
  opened.page.on("console", (m) => logs.push(m.text()));
  await opened.page.goto(rig.origin);
  await signIn(opened.page);
  await opened.page.waitForFunction(() => (window.__corvelTest.servers.state().serverChannels.s_hq ?? []).length > 0);
  return { ...opened, logs };
}

const tools = (page, fn, ...args) => page.evaluate(([f, a]) => window.__corvelTest.channelTools[f](...a), [fn, args]);
const requestsTo = (route, method) => control(`/requests?route=${encodeURIComponent(route)}`).then((list) => list.filter((r) => r.method === method));

describe("overwrite editor", () => {
  it("denying Send Messages to a role saves a deny of 256; a refusal keeps the dialog open with the server's words", async (t) => {
    const { page } = await openSignedIn(t);
    await tools(page, "openChannelPermissions", { serverId: "s_hq", channelId: "c_hq_general" });
    const dialog = page.locator(".overwrite-editor");
    await dialog.getByText("Synced with Text Channels").waitFor();
    await dialog.getByText("Pick a role or a member.").waitFor();
    await dialog.locator('.overwrite-target[data-role-id="r_hq_mod"]').click();
    const row = dialog.locator('.overwrite-row[data-permission="SEND_MESSAGES"]');
    assert.equal(await row.getAttribute("data-state"), "inherit");
    await row.locator('[data-choice="deny"]').click();
    assert.equal(await row.getAttribute("data-state"), "deny");
    assert.equal(await dialog.locator('.overwrite-target[data-role-id="r_hq_mod"] .overwrite-dot').count(), 1);

    await control("/scenario", { route: "/channels/c_hq_general/permissions", method: "POST", status: 403, body: { success: false, message: "Overwrites are frozen" }, times: 1 });
    await dialog.getByRole("button", { name: "Save changes" }).click();
    await dialog.getByText("Overwrites are frozen").waitFor();

    await dialog.getByRole("button", { name: "Save changes" }).click();
    await toastShown(page, "Channel permissions saved");
    await until("the dialog closed", async () => (await dialog.count()) === 0);
    const saves = await requestsTo("/channels/c_hq_general/permissions", "POST");
    assert.equal(saves.length, 2);
    assert.deepEqual(saves[1].body, { permission_overrides: [{ target_id: "r_hq_mod", target_type: "role", allow: 0, deny: SEND_MESSAGES }] });
    const stored = (await control("/servers/model?id=s_hq")).channels.find((c) => c.id === "c_hq_general").overwrites;
    assert.deepEqual(stored, [{ type: "role", targetId: "r_hq_mod", allow: "0", deny: String(SEND_MESSAGES) }]);

    // Now out of step with its category: "Sync now" takes the category's (empty) list back.
    await tools(page, "openChannelPermissions", { serverId: "s_hq", channelId: "c_hq_general" });
    await dialog.getByText("Not synced with Text Channels").waitFor();
    await dialog.getByRole("button", { name: "Sync now" }).click();
    await toastShown(page, "Synced with the category");
    await dialog.getByText("Synced with Text Channels").waitFor();
    assert.deepEqual((await control("/servers/model?id=s_hq")).channels.find((c) => c.id === "c_hq_general").overwrites, []);
  });

  it("searches members 300 ms after typing stops, page 1 of 20, and edits a member's overwrite", async (t) => {
    const { page } = await openSignedIn(t);
    await tools(page, "openChannelPermissions", { serverId: "s_hq", channelId: "c_hq_games" });
    const dialog = page.locator(".overwrite-editor");
    await dialog.getByRole("tab", { name: "Members" }).click();
    await dialog.locator('.overwrite-target[data-user-id="u_cara"]').waitFor();
    await dialog.getByPlaceholder("Search members").pressSequentially("ali", { delay: 60 });
    await dialog.locator('.overwrite-target[data-user-id="u_alice"]').waitFor();
    await until("only alice listed", async () => (await dialog.locator(".overwrite-target").count()) === 1);
    const searches = (await requestsTo("/api/servers/s_hq/members", "GET")).map((r) => r.query);
    assert.deepEqual(searches, [{ page: "1", limit: "20", search: "" }, { page: "1", limit: "20", search: "ali" }]);
    await dialog.locator('.overwrite-target[data-user-id="u_alice"]').click();
    await dialog.getByText("Member override: Al").waitFor();
    await dialog.locator('.overwrite-row[data-permission="ADD_REACTIONS"] [data-choice="allow"]').click();
    await dialog.getByRole("button", { name: "Save changes" }).click();
    await toastShown(page, "Channel permissions saved");
    const [save] = await requestsTo("/channels/c_hq_games/permissions", "POST");
    assert.deepEqual(save.body.permission_overrides, [{ target_id: "u_alice", target_type: "user", allow: 4096, deny: 0 }]);
    await tools(page, "openChannelPermissions", { serverId: "s_hq", channelId: "c_hq_games" });
    await dialog.getByRole("tab", { name: "Members" }).click();
    await dialog.getByPlaceholder("Search members").fill("nobody-here");
    await dialog.getByText("No members match that.").waitFor();
  });

  it("a category editor saves through the category's own path and synced channels follow", async (t) => {
    const { page } = await openSignedIn(t);
    await tools(page, "openChannelPermissions", { serverId: "s_hq", categoryId: "k_hq_text" });
    const dialog = page.locator(".overwrite-editor");
    await dialog.getByText("Channels synced with this category get these too.").waitFor();
    await dialog.locator('.overwrite-target[data-role-id="@everyone"]').click();
    // A category offers the union of the channel types' rows.
    for (const key of ["SEND_MESSAGES", "CONNECT", "CREATE_THREADS", "CREATE_TASKS", "CREATE_EVENTS"]) await dialog.locator(`.overwrite-row[data-permission="${key}"]`).waitFor();
    await dialog.locator('.overwrite-row[data-permission="ATTACH_FILES"] [data-choice="deny"]').click();
    await dialog.getByRole("button", { name: "Save changes" }).click();
    await toastShown(page, "Category permissions saved");
    const [put] = await requestsTo("/api/servers/s_hq/categories/k_hq_text/permissions", "PUT");
    assert.deepEqual(put.body, { permission_overrides: [{ target_id: "@everyone", target_type: "role", allow: 0, deny: 8192 }] });
    const channels = (await control("/servers/model?id=s_hq")).channels;
    assert.equal(channels.find((c) => c.id === "c_hq_general").overwrites.length, 1);
    // #staff had its own list and stays as it was.
    assert.equal(channels.find((c) => c.id === "c_hq_staff").overwrites.length, 2);
  });
});

describe("webhooks", () => {
  it("a row shows no address, its copy puts it on the clipboard, and it never reaches the console", async (t) => {
    const { page, context, logs } = await openSignedIn(t);
    await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: rig.origin });
    await tools(page, "openWebhooks", "s_hq", "c_hq_general");
    const dialog = page.locator(".webhooks-dialog");
    const row = dialog.locator('.webhook-row[data-webhook-id="wh_hq_build"]');
    await row.getByText("Build Bot").waitFor();
    const html = await page.content();
    assert.ok(!html.includes("seeded-build-bot-token") && !html.includes("/api/webhooks/"), "the address is not in the page");
    await row.getByRole("button", { name: "Copy webhook URL" }).click();
    await toastShown(page, "Webhook URL copied");
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), HOOK_URL);

    // Create, rename with an empty name (kept), delete after confirming.
    await dialog.getByPlaceholder("Build Bot").fill("Deploys");
    await dialog.getByRole("button", { name: "Create" }).click();
    await toastShown(page, "Webhook created");
    const made = dialog.locator(".webhook-row", { hasText: "Deploys" });
    await made.waitFor();
    await made.getByRole("button", { name: "Rename webhook" }).click();
    const prompt = page.getByRole("dialog", { name: "Rename webhook" });
    await prompt.getByRole("textbox").fill("");
    await prompt.getByRole("button", { name: "Save" }).click();
    await until("the prompt gone", async () => (await prompt.count()) === 0);
    assert.equal((await requestsTo(`/api/servers/s_hq/webhooks/${await made.getAttribute("data-webhook-id")}`, "PATCH")).length, 0);
    await made.getByText("Deploys").waitFor();
    await made.getByRole("button", { name: "Delete webhook" }).click();
    await page.getByText("Deploys will stop posting immediately. This can't be undone.").waitFor();
    await page.getByRole("dialog", { name: "Delete webhook" }).getByRole("button", { name: "Delete" }).click();
    await toastShown(page, "Webhook deleted");
    await until("the row gone", async () => (await made.count()) === 0);
    assert.ok(!(await page.content()).includes("/api/webhooks/"));
    assert.ok(!logs.some((l) => l.includes("/api/webhooks/")), "no console line carries an address");
  });
});

describe("server guide", () => {
  it("a body carrying <img onerror> runs nothing; other texts stay plain; resources open their channels", async (t) => {
    await control("/reset", {});
    await asDemo("PUT", "/api/servers/s_hq/guide", {
      enabled: true,
      welcome_title: "<b>Hi</b> there",
      welcome_body: 'Hello **crew** <img src=x onerror="window.__pwned=1"> <script>window.__pwned=2</script> <a href="javascript:window.__pwned=3">x</a>',
      resources: [{ channel_id: "c_hq_games", title: "", description: "<i>matches</i>", emoji: "🎮" }],
    });
    const { page } = await openSignedIn(t, { reset: false });
    await navigateInPage(page, "/__test/server-tools/s_hq?view=guide");
    const guide = page.locator(".server-guide");
    await guide.locator(".guide-welcome strong", { hasText: "crew" }).waitFor();
    await guide.getByText("<b>Hi</b> there").waitFor();
    await guide.getByText("<i>matches</i>").waitFor();
    // An image's error handler would have run once every image on the page has settled.
    await page.evaluate(() =>
      Promise.all(
        [...document.images].filter((i) => !i.complete).map((i) => new Promise((r) => ["load", "error"].forEach((e) => i.addEventListener(e, r)))),
      ),
    );
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    assert.equal(await guide.locator("[onerror], script, a[href^='javascript:']").count(), 0);
    // An empty resource title shows the channel's name.
    await guide.locator(".guide-resource", { hasText: "games" }).click();
    assert.deepEqual(await page.evaluate(() => window.__corvelTest.channelTools.opened()), ["c_hq_games"]);
  });

  it("a switched-off guide is marked for its manager, who can show it to members", async (t) => {
    await control("/reset", {});
    await asDemo("PUT", "/api/servers/s_hq/guide", { enabled: false, welcome_title: "Draft rules", welcome_body: "", resources: [] });
    const { page } = await openSignedIn(t, { reset: false });
    await navigateInPage(page, "/__test/server-tools/s_hq?view=guide");
    const guide = page.locator(".server-guide");
    await guide.getByText("Only you can see this").waitFor();
    await guide.getByRole("button", { name: "Show it to members" }).click();
    await toastShown(page, "Server guide saved");
    await until("the mark gone", async () => (await guide.getByText("Only you can see this").count()) === 0);
    const [, publish] = await requestsTo("/api/servers/s_hq/guide", "PUT");
    assert.deepEqual(publish.body, { enabled: true, welcome_title: "Draft rules", welcome_body: "", resources: [] });
  });

  it("the editor keeps to its limits and saves the guide", async (t) => {
    const { page } = await openSignedIn(t);
    await navigateInPage(page, "/__test/server-tools/s_hq?view=guide");
    const guide = page.locator(".server-guide");
    await guide.getByRole("button", { name: "Edit" }).click();
    const body = guide.locator('textarea[name="welcome_body"]');
    await body.fill("x".repeat(2100));
    assert.equal((await body.inputValue()).length, 2000);
    await guide.getByText("0 characters left").waitFor();
    await body.fill("Read the **rules**.");
    await guide.getByText("1981 characters left").waitFor();
    await guide.locator('input[name="welcome_title"]').fill("y".repeat(150));
    assert.equal((await guide.locator('input[name="welcome_title"]').inputValue()).length, 100);
    await guide.getByRole("button", { name: "Save" }).click();
    await toastShown(page, "Server guide saved");
    const [save] = await requestsTo("/api/servers/s_hq/guide", "PUT");
    assert.equal(save.body.welcome_title, "y".repeat(100));
    assert.equal(save.body.welcome_body, "Read the **rules**.");
    assert.equal(save.body.resources.length, 2);
    await guide.locator(".guide-welcome strong", { hasText: "rules" }).waitFor();
  });
});

describe("channels and roles browser", () => {
  it("leaves out administrator roles and groups a role's rights by section", async (t) => {
    await control("/reset", {});
    await asDemo("POST", "/servers/s_hq/roles", { name: "Admins", permissions: 128 });
    const { page } = await openSignedIn(t, { reset: false });
    await navigateInPage(page, "/__test/server-tools/s_hq?view=roles");
    const browser = page.locator(".channels-roles");
    await browser.getByPlaceholder("Search channels").fill("GAM");
    await browser.locator('.browse-channel[data-channel-id="c_hq_games"]').click();
    assert.deepEqual(await page.evaluate(() => window.__corvelTest.channelTools.opened()), ["c_hq_games"]);
    await browser.getByPlaceholder("Search channels").fill("no-such-channel");
    await browser.getByText("No channel matches “no-such-channel”.").waitFor();

    await browser.getByRole("tab", { name: "Roles" }).click();
    await browser.locator('.overwrite-target[data-role-id="@everyone"]').waitFor();
    const fetched = await page.evaluate(() => window.__corvelTest.roles.state().rolesByServerId.s_hq.map((r) => r.name));
    assert.ok(fetched.includes("Admins"), "the administrator role was fetched");
    const listed = await browser.locator(".browse-roles-list .overwrite-target").allInnerTexts();
    assert.deepEqual(listed.map((s) => s.trim()), ["Moderator", "@everyone"]);
    // The first role is chosen at the start.
    const role = browser.locator(".browse-role");
    await role.getByText("What this role allows, on top of the default role.").waitFor();
    assert.deepEqual(await role.locator("h4").allInnerTexts(), ["Membership", "Text", "Voice"]);
    await browser.locator('.overwrite-target[data-role-id="@everyone"]').click();
    await role.getByText("The baseline. Everyone in the server has this, and every other role adds to it.").waitFor();
  });
});
