// Message bodies in Chromium against the test platform: hostile attachment and embed data,
// the age-restricted cover across views, invite cards, embed image fallback, the video
// player frame and a link preview arriving after the message.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { URLS, control, pushedAddresses, recordPushes, setUpRig, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });
const DEMO = ["demo@corvel.test", "corvel-demo-2026", ""];

async function openChannel(t, channelId, query = "") {
  await control("/reset", {});
  const opened = await rig.open(t);
  const { page, context } = opened;
  // The video player's host answers here, so a frame that loads shows as a request, not a failure.
  const playerRequests = [];
  await context.route("https://www.youtube.com/**", (route) => {
    playerRequests.push(route.request().url());
    return route.fulfill({ status: 200, contentType: "text/html", body: "<p>player</p>" });
  });
  await page.goto(rig.origin);
  await page.waitForFunction(() => window.__corvelTest?.session && !window.__corvelTest.session.state().isLoading);
  assert.equal(await page.evaluate((a) => window.__corvelTest.session.login(...a), DEMO), true);
  await page.waitForFunction(() => window.__corvelTest.gateway.state().connected);
  await page.evaluate((path) => {
    history.pushState(null, "", path);
    dispatchEvent(new PopStateEvent("popstate"));
  }, `/__test/messages/${channelId}${query}`);
  await page.waitForSelector(".test-message-page[data-ready=true] .test-message");
  return { ...opened, playerRequests };
}

const message = (page, id, view = 1) => page.locator(`[data-view="${view}"] [data-message-id="${id}"]`);

/** Every address-bearing attribute in the page whose scheme is not http(s). */
const foreignSchemes = (page) =>
  page.evaluate(() => {
    const out = [];
    for (const el of document.querySelectorAll(".test-message-page *")) {
      for (const a of ["href", "src", "srcset", "poster", "data", "action", "formaction", "xlink:href", "background"]) {
        const v = el.getAttribute(a);
        if (v !== null && !/^https?:\/\//i.test(v.trim())) out.push(`${el.tagName} ${a}=${v}`);
      }
      for (const a of el.getAttributeNames()) if (/^on/i.test(a)) out.push(`${el.tagName} ${a}`);
    }
    return out;
  });

describe("message media", () => {
  it("hostile attachment, embed and sticker data shows as text and is never used", async (t) => {
    const { page, errors } = await openChannel(t, "c_hq_unsafe_media");
    await until("all messages", async () => (await page.locator(".test-message").count()) === 7);
    const name = page.locator('[data-message-id="mu_01"] .attachment-caption-name');
    assert.equal(await name.textContent(), '<b onmouseover="window.__corvelPwned=1">.png');
    await name.hover();
    for (const el of await page.locator(".test-message-page a, .test-message-page button, .test-message-page img").all()) {
      await el.hover({ timeout: 1000 }).catch(() => {});
    }
    for (const b of await page.locator(".test-message-page button").all()) await b.click({ timeout: 1000 }).catch(() => {});
    assert.equal(await page.locator(".test-message-page b").count(), 0);
    assert.deepEqual(await foreignSchemes(page), []);
    assert.equal(await page.evaluate(() => window.__corvelPwned), undefined);
    assert.equal(await page.locator('[data-message-id="mu_02"]').getByText("Image failed to load").count(), 1);
    assert.equal(await page.locator('[data-message-id="mu_03"] .file-card-actions').count(), 0, "no open or download link for a scripted file");
    assert.deepEqual(errors, []);
  });

  it("one NSFW reveal opens every view of the message", async (t) => {
    const { page } = await openChannel(t, "c_hq_media", "?views=2");
    for (const view of [1, 2]) assert.equal(await message(page, "md_22", view).locator("[data-nsfw=covered]").count(), 2, `view ${view} covered`);
    await message(page, "md_22", 2).locator(".nsfw-button").first().click();
    await page.getByText("This content is from an NSFW channel").waitFor();
    await page.getByRole("button", { name: "Show content" }).click();
    for (const view of [1, 2]) {
      const m = message(page, "md_22", view);
      assert.equal(await m.locator("[data-nsfw=covered]").count(), 0, `view ${view} revealed`);
      await m.locator(".attachment-image img").waitFor();
    }
    // Other age-restricted messages are not revealed with it, and nothing else was covered.
    assert.equal(await page.locator("[data-nsfw=covered]").count(), 0);
  });

  it("an invite card joins the server and opens it; others read member, expired or unavailable", async (t) => {
    const { page } = await openChannel(t, "c_hq_media");
    await control("/servers/invite-state", { serverId: "s_pub_cozy", expires: "2020-01-01T00:00:00.000Z" });
    const cards = message(page, "md_14").locator(".invite-card");
    await until("three invite cards", async () => (await cards.count()) === 3 && (await page.locator(".invite-card.loading").count()) === 0);
    assert.deepEqual(await cards.evaluateAll((els) => els.map((e) => e.getAttribute("data-invite"))), ["speed", "giants", "no-such-code"]);
    assert.equal(await message(page, "md_14").locator('[data-invite="giants"] button').textContent(), "Go to Server");
    assert.match(await message(page, "md_14").locator('[data-invite="no-such-code"]').textContent(), /Invite unavailable/);

    await control("/messages/post", { from: "u_alice", channelId: "c_hq_media", content: `${URLS.rest}/invite/cozy` });
    const expired = page.locator('.invite-card[data-invite="cozy"] button');
    await expired.waitFor();
    await until("expired", async () => (await expired.textContent()) === "Expired");
    assert.equal(await expired.isDisabled(), true);

    const speed = message(page, "md_14").locator('[data-invite="speed"]');
    assert.match(await speed.textContent(), /Speedrunners Anonymous.*1 members/);
    // The server's address gives way to its first channel's at once, so the pushed one is read.
    await recordPushes(page);
    await speed.getByRole("button", { name: "Join Server" }).click();
    await page.getByText("You've joined Speedrunners Anonymous!").waitFor();
    await until("the server page", async () => (await pushedAddresses(page)).includes("/servers/s_pub_speed"));
    const model = await control("/servers/model?id=s_pub_speed");
    assert.ok(model.members.some((m) => m.userId === "u_demo"));
    const servers = await page.evaluate(() => window.__corvelTest.servers.state());
    assert.ok(JSON.stringify(servers).includes("s_pub_speed"));
  });

  it("an embed image falls back from its proxy copy to the original, and disappears when both fail", async (t) => {
    const { page } = await openChannel(t, "c_hq_media");
    const m = message(page, "md_23");
    await m.scrollIntoViewIfNeeded();
    const img = m.locator("[data-embed-type=image] img");
    await until("the original", async () => (await img.getAttribute("src"))?.endsWith("/seed-media/photo.png"));
    await until("decoded", () => img.evaluate((el) => el.complete && el.naturalWidth === 640));
    await until("the rich card's image gone", async () => (await m.locator("[data-embed-type=rich] img").count()) === 0);
    assert.match(await m.locator("[data-embed-type=rich]").textContent(), /No picture left/);
  });

  it("a video player frame appears only on click, from the fixed host with the sandbox", async (t) => {
    const { page, playerRequests } = await openChannel(t, "c_hq_media");
    const video = message(page, "md_12").locator("[data-embed-type=video]");
    await video.locator(".embed-video-cover").waitFor();
    assert.equal(await page.locator("iframe").count(), 0);
    assert.deepEqual(playerRequests, []);
    await video.locator(".embed-video-cover").click();
    const frame = video.locator("iframe");
    await frame.waitFor();
    assert.equal(await frame.getAttribute("src"), "https://www.youtube.com/embed/dQw4w9WgXcQ?autoplay=1");
    assert.equal(await frame.getAttribute("sandbox"), "allow-scripts allow-same-origin allow-presentation");
    await until("the player loaded", () => playerRequests.length > 0);
  });

  it("the seeded video attachment and looping gifv load as real video", async (t) => {
    const { page } = await openChannel(t, "c_hq_media");
    const videos = page.locator('.test-message-page video[src*="clip.webm"]');
    await until("the videos", async () => (await videos.count()) >= 2);
    await until("their metadata", async () =>
      (await videos.evaluateAll((els) => els.every((v) => v.readyState >= 1 && Math.abs(v.duration - 2) < 0.5))));
    assert.equal(await page.getByText("Video failed to load").count(), 0);
  });

  it("a link preview arrives on a posted message that links a platform page", async (t) => {
    const { page } = await openChannel(t, "c_hq_media");
    const made = await control("/messages/post", { from: "u_alice", channelId: "c_hq_media", content: `Patch notes are up: ${URLS.rest}/link-preview/all` });
    const id = made.messages[0].id;
    const m = message(page, id);
    await m.waitFor();
    await until("the embeds", async () => (await m.locator("[data-embed-type]").count()) === 9);
    assert.deepEqual(
      await m.locator("[data-embed-type]").evaluateAll((els) => els.map((e) => e.getAttribute("data-embed-type"))),
      ["rich", "image", "video", "gifv", "gifv", "audio", "article", "link", "rich"],
    );
    assert.match(await m.locator(".message-text").textContent(), /Patch notes are up/);
  });
});
