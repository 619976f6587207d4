// The message box in Chromium against the test platform: sending, typing both ways, drafts,
// member suggestions, voice messages from the fake microphone, and an upload cancelled.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { control, launchBrowser, navigateInPage, nothingWithin, openPage, pauseClock, signIn, startPlatform, startStaticServer, until } from "./harness.mjs";

const GENERAL = "/servers/s_hq/channels/c_hq_general";
const ALICE = ["alice@example.com", "correct-horse-9", ""];

// The rig of harness.mjs, with Chromium's fake microphone allowed without a prompt.
let browser, site, platform;
before(async () => {
  [browser, site, platform] = await Promise.all([launchBrowser(["--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream"]), startStaticServer(), startPlatform()]);
});
after(async () => {
  await browser?.close();
  site?.server.close();
  platform?.kill();
});

/** Signed in with `path` open; with `clock` the page's timers run on Playwright's clock. */
async function openConversation(t, { account, path = GENERAL, reset = true, clock = false } = {}) {
  if (reset) await control("/reset", {});
  const opened = await openPage(browser, site.origin, t);
  if (clock) await opened.page.clock.install();
  await opened.page.goto(site.origin);
  await signIn(opened.page, account);
  await navigateInPage(opened.page, path);
  await opened.page.waitForSelector(".message-list-scroller [data-message-id]");
  return opened;
}

const sent = async () => (await control("/requests?route=/send_message")).filter((r) => r.method === "POST").map((r) => r.body);
const box = (page) => page.locator(".chat-input textarea");

describe("composer", () => {
  it("Enter sends, Shift+Enter makes a new line, and /shrug hello arrives as hello ¯\\_(ツ)_/¯", async (t) => {
    const { page } = await openConversation(t);
    await box(page).click();
    await page.keyboard.type("line one");
    await page.keyboard.press("Shift+Enter");
    await page.keyboard.type("line two");
    assert.equal(await box(page).inputValue(), "line one\nline two");
    // The box grows with its lines, stops at its cap, and comes back down when they go.
    const height = () => box(page).evaluate((b) => b.getBoundingClientRect().height);
    const twoLines = await height();
    await page.keyboard.press("Shift+Enter");
    assert.ok((await height()) > twoLines, "a third line grows the box");
    for (let i = 0; i < 30; i++) await page.keyboard.press("Shift+Enter");
    assert.ok((await height()) <= 330, "the box stops growing at its cap");
    for (let i = 0; i < 31; i++) await page.keyboard.press("Backspace");
    assert.equal(await height(), twoLines);
    await page.keyboard.press("Enter");
    assert.equal(await box(page).inputValue(), "");
    await until("the two-line message", async () => (await sent()).some((b) => b.content === "line one\nline two"));
    await page.keyboard.type("/shrug hello");
    await page.keyboard.press("Enter");
    await until("the shrug", async () => (await sent()).some((b) => b.content === "hello ¯\\_(ツ)_/¯"));
    // Markup reads the backslash as an escape, as it does for any text.
    await until("the shrug in the list", async () => (await page.locator(".message-row", { hasText: "hello ¯_(ツ)_/¯" }).count()) === 1);
    assert.equal((await sent()).length, 2);
  });

  it("typing shows between two people, and an entry goes 8 s after its last start without a stop", async (t) => {
    const demo = await openConversation(t, { clock: true });
    const alice = await openConversation(t, { account: ALICE, reset: false });
    const indicator = demo.page.locator(".typing-indicator__text");
    await box(alice.page).click();
    await alice.page.keyboard.type("hel");
    await until("Alice typing, seen by the demo", async () => /is typing$/.test((await indicator.textContent().catch(() => "")) ?? ""));
    await alice.page.keyboard.type("lo", { delay: 150 });
    const starts = (await control("/gateway/received")).filter((e) => e.event === "startTyping").map((e) => e.at);
    assert.ok(starts.length >= 1 && starts.every((at, i) => i === 0 || at - starts[i - 1] >= 2900), `starts at ${starts}`);
    await alice.page.keyboard.press("Enter");
    await until("the stop on sending", async () => (await indicator.count()) === 0);

    // A start with no stop after it, timed on the demo's clock, stopped from before it arrives.
    await pauseClock(demo.page);
    await control("/gateway/inject", { to: "u_demo", event: "TYPING_START", payload: { channelId: "c_hq_general", userId: "u_cara", userName: "cara", displayName: "Cara" } });
    await until("Cara typing", async () => (await indicator.textContent().catch(() => "")) === "Cara is typing");
    await demo.page.clock.runFor(7_800);
    assert.equal(await indicator.textContent(), "Cara is typing");
    await demo.page.clock.runFor(400);
    await until("Cara's entry gone", async () => (await indicator.count()) === 0);
  });

  it("a draft outlives a reload", async (t) => {
    const { page } = await openConversation(t);
    await box(page).fill("an unsent thought");
    await page.waitForFunction(() => (localStorage.getItem("corvel-drafts") ?? "").includes("an unsent thought"));
    await page.reload();
    await page.waitForSelector(".chat-input textarea");
    assert.equal(await box(page).inputValue(), "an unsent thought");
  });

  it("a mention from the member search", async (t) => {
    const { page, context } = await openConversation(t);
    const searches = [];
    await context.route(/\/api\/servers\/s_hq\/members\?/, (route) => {
      searches.push(Object.fromEntries(new URL(route.request().url()).searchParams));
      return route.fulfill({ json: { data: { members: [{ userId: "u_alice", username: "alice", name: "Alice", avatarUrl: "" }] } } });
    });
    await box(page).click();
    await page.keyboard.type("hi @ali");
    const list = page.getByRole("listbox", { name: "Mention suggestions" });
    await list.getByRole("option", { name: /Alice/ }).waitFor();
    assert.deepEqual(searches, [{ search: "ali", limit: "8", page: "1" }], "one search, after the typing paused");
    await page.keyboard.press("Enter");
    assert.equal(await box(page).inputValue(), "hi <@u_alice> ");
    assert.equal(await list.count(), 0);
    await page.keyboard.press("Enter");
    await until("the mention sent", async () => (await sent()).some((b) => b.content.trim() === "hi <@u_alice>"));
  });

  it("a voice message from the fake microphone arrives as an attachment", async (t) => {
    const { page } = await openConversation(t);
    // The list may still settle its scroll just after it shows, and a scroll closes an open menu.
    const item = page.getByRole("menuitem", { name: "Record a Voice Message" });
    const clock = page.locator(".voice-recorder__clock");
    await until("the recorder open", async () => {
      if (!(await item.isVisible())) await page.click('[aria-label="Upload and more"]');
      await item.click({ timeout: 1000 }).catch(() => {});
      return (await clock.count()) > 0;
    });
    await clock.filter({ hasText: "0:01" }).waitFor({ timeout: 5000 });
    await page.getByRole("button", { name: "Send voice message" }).click();
    const body = await until("the voice message", async () => (await sent()).find((b) => b.attachmentIds?.length === 1), 15_000);
    assert.equal(body.content, "");
    assert.match(body.attachmentIds[0], /voice-message-\d+\.wav$/);
    await until("the voice message in the list, as audio", async () => (await page.locator(".message-row .audio-player", { hasText: /voice-message-\d+\.wav/ }).count()) === 1, 8000);
  });

  it("Send silently holds for a message with a file and for a voice message, in a channel and a direct conversation", async (t) => {
    for (const path of [GENERAL, "/dm/u_alice"]) {
      const { page } = await openConversation(t, { path });
      const plusItem = async (name) => {
        const item = page.getByRole("menuitem", { name });
        // The list may still settle its scroll just after it shows, and a scroll closes an open menu.
        await until(`the menu item ${name}`, async () => {
          if (!(await item.isVisible())) await page.click('[aria-label="Upload and more"]');
          return item.click({ timeout: 1000 }).then(() => true, () => false);
        });
      };
      await plusItem("Send silently");
      await page.locator(".chat-input").getByLabel("Send silently").waitFor();
      await page.locator('.chat-input input[type="file"]').setInputFiles({ name: "notes.txt", mimeType: "text/plain", buffer: Buffer.from("quiet notes") });
      await page.locator(".composer-tray", { hasText: "notes.txt" }).waitFor();
      await box(page).click();
      await page.keyboard.press("Enter");
      const file = await until(`the file sent from ${path}`, async () => (await sent()).find((b) => b.attachmentIds?.some((u) => u.endsWith("notes.txt"))), 10_000);
      assert.equal(file.suppressNotifications, true, `the file from ${path} is silent`);
      await plusItem("Record a Voice Message");
      await page.locator(".voice-recorder__clock").filter({ hasText: "0:01" }).waitFor({ timeout: 5000 });
      await page.getByRole("button", { name: "Send voice message" }).click();
      const voice = await until(`the voice message from ${path}`, async () => (await sent()).find((b) => b.attachmentIds?.some((u) => /voice-message-\d+\.wav$/.test(u))), 15_000);
      assert.equal(voice.suppressNotifications, true, `the voice message from ${path} is silent`);
    }
  });

  it("a file dropped on the conversation joins the tray, and its send shows progress and cancels", async (t) => {
    const { page, context } = await openConversation(t);
    let release;
    const held = new Promise((r) => (release = r));
    await context.route(/\/files\/upload\//, async (route) => {
      await held;
      await route.abort().catch(() => {});
    });
    // Dropped on the conversation: the overlay while over it, then the file in the tray.
    const drag = (type) =>
      page.evaluate((type) => {
        const dt = new DataTransfer();
        dt.items.add(new File(["A".repeat(200_000)], "notes.txt", { type: "text/plain" }));
        document.querySelector(".message-list-scroller").dispatchEvent(new DragEvent(type, { dataTransfer: dt, bubbles: true, cancelable: true }));
      }, type);
    await drag("dragenter");
    await page.getByText("Drop files to upload").waitFor();
    assert.equal(await box(page).getAttribute("placeholder"), "Drop files to attach");
    await drag("drop");
    await page.locator(".composer-tray", { hasText: "notes.txt" }).waitFor();
    assert.equal(await page.getByText("Drop files to upload").count(), 0);
    await box(page).click();
    await page.keyboard.press("Enter");
    await page.getByText("Uploading 1 file").waitFor();
    await page.getByRole("button", { name: "Cancel upload" }).click();
    await until("the tray gone", async () => (await page.getByText("Uploading 1 file").count()) === 0);
    release();
    // A send after the upload's end would reach the platform within this.
    await nothingWithin(300);
    assert.equal((await sent()).length, 0, "nothing sent after the cancel");
  });
  it("each tile's remove button sits on its picture's top right corner", async (t) => {
    const { page } = await openConversation(t);
    await page.evaluate(() => {
      const dt = new DataTransfer();
      const png = Uint8Array.from(atob("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="), (c) => c.charCodeAt(0));
      dt.items.add(new File([png], "dot.png", { type: "image/png" }));
      dt.items.add(new File(["notes"], "notes.txt", { type: "text/plain" }));
      document.querySelector(".message-list-scroller").dispatchEvent(new DragEvent("drop", { dataTransfer: dt, bubbles: true, cancelable: true }));
    });
    await page.locator(".composer-tray__tile").nth(1).waitFor();
    const places = await page.$$eval(".composer-tray__tile", (tiles) =>
      tiles.map((tile) => {
        const pic = tile.querySelector(".composer-tray__preview, .composer-tray__file").getBoundingClientRect();
        const x = tile.querySelector(".composer-tray__remove").getBoundingClientRect();
        // Inside the picture, and no further than 8 px from its top and right edges.
        return [tile.querySelector(".composer-tray__name").textContent, x.top >= pic.top && x.right <= pic.right && x.top - pic.top <= 8 && pic.right - x.right <= 8];
      }),
    );
    assert.deepEqual(places, [
      ["dot.png", true],
      ["notes.txt", true],
    ]);
  });

  it("a time-out and an unverified address replace the box; Send link posts the address and counts down", async (t) => {
    const { page } = await openConversation(t);
    await control("/composer/timeout", { serverId: "s_hq", userId: "u_demo", seconds: 90 });
    await page.getByText(/^You're timed out\. You can chat again in 1:(29|30)\.$/).waitFor();
    assert.equal(await box(page).count(), 0);
    await control("/composer/timeout", { serverId: "s_hq", userId: "u_demo", seconds: 0 });
    await box(page).waitFor();

    await control("/auth/config", { status: { emailVerified: false, featureTourPending: false, needsBirthYear: false } });
    await page.reload();
    await page.getByText("Verify your email to start chatting.").waitFor();
    await page.getByRole("button", { name: "Send link" }).click();
    await page.getByText("Verification email sent. Check your inbox.").waitFor();
    await page.getByRole("button", { name: /^Sent — resend in (60|59)s$/ }).waitFor();
    assert.ok(await page.getByRole("button", { name: /^Sent — resend in/ }).isDisabled());
    const resend = (await control("/requests?route=/api/auth/resend-verification")).map((r) => r.body);
    assert.deepEqual(resend, [{ email: "demo@corvel.test" }]);
  });
});
