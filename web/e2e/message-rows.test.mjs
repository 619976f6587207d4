// Message rows in Chromium against the test platform: forwarded headers and public cards,
// failed sends, system and call lines, reply lines, hidden content, attachment removal and
// the image viewer.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { control, navigateInPage, openConversationAs, openSignedIn, pushedAddresses, recordPushes, setUpRig, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });
const ROWS = "/servers/s_hq/channels/c_hq_rows";
const row = (page, id) => page.locator(`.message-row[data-message-id="${id}"]`);
const cardRequests = async (serverId) => (await control(`/requests?route=/api/servers/${serverId}/public`)).length;

const openRows = (t, path = ROWS) => openSignedIn(rig, t, path);

describe("forwarded messages", () => {
  it("a header from a server the user is in opens the source message", async (t) => {
    const { page } = await openRows(t);
    const header = row(page, "rw_fw_den").locator(".forwarded-header");
    assert.match(await header.innerText(), /Forwarded from\s+Bob\s+in\s+#chat\s+· Bob's Den/);
    assert.equal(await row(page, "rw_fw_den").locator(".public-card").count(), 0);
    await recordPushes(page);
    await header.click();
    await until("the source channel", async () => (await pushedAddresses(page)).length > 0);
    assert.equal((await pushedAddresses(page))[0], "/servers/s_den/channels/c_den_chat?msg=m_4");
    await row(page, "m_4").waitFor();
    assert.equal(await cardRequests("s_den"), 0);
  });

  it("a public server's card is fetched once, and joining opens the source", async (t) => {
    const { page } = await openRows(t);
    const first = row(page, "rw_fw_speed_1");
    const card = first.locator(".public-card");
    await card.waitFor();
    assert.equal(await card.locator(".public-card-name").innerText(), "Speedrunners Anonymous");
    assert.equal(await card.locator(".public-card-meta").innerText(), "1 members · Public server");
    await row(page, "rw_fw_speed_2").locator(".public-card").waitFor();
    // A server without a card answers 404 once and is not asked again.
    await until("the closed server's answer", async () => (await cardRequests("s_gone")) === 1);
    assert.equal(await row(page, "rw_fw_gone").locator(".public-card").count(), 0);
    assert.match(await row(page, "rw_fw_gone").locator(".forwarded-header").innerText(), /Forwarded from\s+Unknown User/);
    assert.equal(await cardRequests("s_pub_speed"), 1);

    await first.locator(".forwarded-header").click();
    const dialog = page.locator('[role="dialog"]', { hasText: "Join Speedrunners Anonymous?" });
    await dialog.waitFor();
    assert.match(await dialog.innerText(), /This message was forwarded from Speedrunners Anonymous, a public server you're not in yet\./);
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });

    await recordPushes(page);
    await card.getByRole("button", { name: "Join" }).click();
    await dialog.getByRole("button", { name: "Join server" }).click();
    await page.getByText("You've joined Speedrunners Anonymous").waitFor();
    await until("the source message", async () => (await pushedAddresses(page)).includes("/servers/s_pub_speed/channels/s_pub_speed_general?msg=rw_speed_src"));
    await row(page, "rw_speed_src").waitFor();
    const joins = (await control("/requests?route=/join_server_by_invite")).map((r) => r.body);
    assert.deepEqual(joins, [{ server_id: "s_pub_speed", join_type: "server_id" }]);
    assert.equal(await cardRequests("s_pub_speed"), 1);
  });
});

describe("rows", () => {
  it("a refused send shows its reason, and Retry sends it", async (t) => {
    const { page } = await openRows(t);
    await control("/scenario", { route: "/send_message", method: "POST", status: 403, times: 1, body: { success: false, message: "Slow down", type: "slowmode_active" } });
    const box = page.locator(".chat-input textarea");
    await box.fill("second try wins");
    await box.press("Enter");
    const failed = page.locator(".message-row.message-failed-row", { hasText: "second try wins" });
    await failed.waitFor();
    assert.match(await failed.locator(".message-failed").innerText(), /Slow mode is active\. Please wait\.\s*Retry\s*Remove\s*Message not sent/);
    // The retry's answer is held back a little, so "Retrying..." can be seen.
    await control("/scenario", { route: "/send_message", method: "POST", delayMs: 800, times: 1 });
    await failed.getByRole("button", { name: "Retry" }).click();
    await failed.getByRole("button", { name: "Retrying..." }).waitFor();
    await until("the confirmed message", async () =>
      (await page.locator(".message-row", { hasText: "second try wins" }).count()) === 1 &&
      (await page.locator('.message-row[data-message-id^="temp"]').count()) === 0,
    );
    assert.equal(await page.locator(".message-failed").count(), 0);
  });

  it("system lines, call records and a reply line read as they should, and the reply line jumps", async (t) => {
    const { page } = await openRows(t);
    assert.match(await row(page, "rw_join").innerText(), /Cara joined the server\./);
    assert.match(await row(page, "rw_rename").innerText(), /Alice changed the channel name: misc → rows/);
    assert.match(await row(page, "rw_call_missed").innerText(), /Missed call from Alice/);
    assert.equal(await row(page, "rw_call_missed").locator(".call-missed").count(), 1);
    assert.match(await row(page, "rw_call_ended").innerText(), /Call with Demo Player that lasted 12 minutes/);
    assert.match(await row(page, "rw_thread").locator(".thread-preview").innerText(), /Raid logistics\s*3 Messages\s*I'll bring the potions\./);

    const line = row(page, "rw_reply").locator(".reply-line");
    assert.match(await line.innerText(), /Alice\s*Welcome! Pinning the schedule now\./);
    await page.evaluate(() => {
      window.__jumps = [];
      addEventListener("scrollToMessage", (e) => window.__jumps.push(e.detail));
    });
    await line.click();
    assert.deepEqual(await page.evaluate(() => window.__jumps), [{ messageId: "rw_hello", channelId: "c_hq_rows" }]);
  });

  it("removing an attachment asks first; removing the only one offers to delete the message", async (t) => {
    const { page } = await openRows(t);
    const confirm = (title) => page.locator('[role="dialog"]', { hasText: title });
    const files = row(page, "rw_own_files");
    const removeNotes = files.locator('.attachment[data-kind="file"] .attachment-remove');
    await removeNotes.click();
    await confirm("Remove attachment").getByText("Remove patch-notes.txt from this message? The file is deleted and cannot be recovered.").waitFor();
    await confirm("Remove attachment").getByRole("button", { name: "Cancel" }).click();
    await removeNotes.click();
    await confirm("Remove attachment").getByRole("button", { name: "Remove", exact: true }).click();
    await until("the notes gone", async () => (await files.locator('.attachment[data-kind="file"]').count()) === 0);
    const updates = (await control("/requests?route=/update_message")).map((r) => r.body);
    assert.deepEqual(updates.map((b) => [b.message_id, b.attachments]), [["rw_own_files", ["/seed-media/sunset.png"]]]);

    await row(page, "rw_own_file").locator(".attachment-remove").click();
    await confirm("Remove attachment").getByRole("button", { name: "Remove", exact: true }).click();
    const offer = confirm("Delete message");
    await offer.getByText("That is the only thing in this message, so removing it would leave nothing behind. Delete the whole message instead?").waitFor();
    await offer.getByRole("button", { name: "Delete" }).click();
    await row(page, "rw_own_file").waitFor({ state: "detached" });
    // The row goes before the request is out.
    const deletes = await until("the delete request", async () => {
      const seen = await control("/requests?route=/delete_message");
      return seen.length > 0 && seen;
    });
    assert.deepEqual(deletes.map((r) => r.body.message_id), ["rw_own_file"]);
    assert.equal((await control("/requests?route=/update_message")).length, 1);
  });

  it("a blocked author's messages are hidden, and a friend's flagged message is shown in full", async (t) => {
    await control("/reset", {});
    await control("/social/block", { by: "u_demo", user: "u_cara" });
    const { page } = await openConversationAs(rig, t, undefined, ROWS);
    const reply = row(page, "rw_reply");
    await until("the blocked author's reply hidden", async () => /Message from blocked user/.test(await reply.innerText()));
    assert.doesNotMatch(await reply.innerText(), /Thanks for pinning it!/);
    await row(page, "rw_spam_friend").getByText("Giveaway link for the raid team, legit this time.").waitFor();
    assert.doesNotMatch(await row(page, "rw_spam_friend").innerText(), /may be spam/);
    assert.match(await row(page, "rw_spam").innerText(), /This message may be spam/);
    await reply.getByRole("button", { name: "Show message" }).click();
    await reply.getByText("Thanks for pinning it!").waitFor();
  });

  it("a spam-flagged message stays shown once revealed, and an image opens in the viewer", async (t) => {
    const { page } = await openRows(t);
    const spam = row(page, "rw_spam");
    assert.match(await spam.innerText(), /This message may be spam/);
    assert.doesNotMatch(await spam.innerText(), /Free skins/);
    await spam.getByRole("button", { name: "Show message" }).click();
    await spam.getByText("Free skins at a site you have never heard of!").waitFor();
    await navigateInPage(page, "/servers/s_hq/channels/c_hq_general");
    await row(page, "rw_spam").waitFor({ state: "detached" });
    await navigateInPage(page, ROWS);
    await row(page, "rw_spam").getByText("Free skins at a site you have never heard of!").waitFor();

    const viewer = page.getByRole("dialog", { name: "Image viewer" });
    await row(page, "rw_own_files").locator("a.attachment-image").click();
    await viewer.waitFor();
    await page.keyboard.press("Escape");
    await viewer.waitFor({ state: "detached" });
    await row(page, "rw_own_files").locator("a.attachment-image").click();
    await viewer.getByRole("button", { name: "Close image" }).click();
    await viewer.waitFor({ state: "detached" });
    assert.equal(page.context().pages().length, 1);
  });
});
