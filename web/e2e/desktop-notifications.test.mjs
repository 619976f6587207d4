// Sounds, desktop notifications, the soft prompt and the service worker, in Chromium against
// the test platform. The website's Notification API, the window's focus and media playback are
// spied on; audio files are decoded for real.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { bridgeOf, control, navigateInPage, nothingWithin, setUpRig, signIn, signInOnWebsite, toastShown, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });
// Past the sound's pause per kind, on the page's clock.
const pastSoundPause = (page) => page.clock.fastForward(1600);

function spies() {
  window.__notes = [];
  window.__sounds = [];
  window.__focused = true;
  window.__perm = localStorage.getItem("__perm") ?? "granted";
  document.hasFocus = () => window.__focused;
  class SpyNotification {
    constructor(title, options = {}) {
      window.__notes.push({ title, body: options.body, icon: options.icon, tag: options.tag, silent: options.silent });
    }
    close() {}
    static get permission() {
      return window.__perm;
    }
    static requestPermission() {
      window.__perm = localStorage.getItem("__answer") ?? window.__perm;
      return Promise.resolve(window.__perm);
    }
  }
  window.Notification = SpyNotification;
  HTMLMediaElement.prototype.play = function () {
    window.__sounds.push(this.src);
    return Promise.resolve();
  };
}

async function openWebsite(t, path, { permission = "granted", answer = null } = {}) {
  await control("/reset", {});
  const opened = await rig.open(t, { desktop: false, init: spies, pushPrompt: true });
  const { page } = opened;
  await page.clock.install();
  await page.goto(`${rig.origin}/auth.html?__p=${encodeURIComponent("/login")}`);
  await page.evaluate(([p, a]) => {
    localStorage.setItem("__perm", p);
    if (a) localStorage.setItem("__answer", a);
  }, [permission, answer]);
  await signInOnWebsite(page);
  await navigateInPage(page, path);
  return opened;
}

const sounds = (page) => page.evaluate(() => window.__sounds.map((s) => new URL(s).pathname));
const notes = (page) => page.evaluate(() => window.__notes);
const setFocus = (page, on) => page.evaluate((v) => (window.__focused = v), on);
const clearSpies = (page) => page.evaluate(() => ((window.__sounds.length = 0), (window.__notes.length = 0)));
const dmFrom = (from, content) => control("/messages/post", { from, to: "u_demo", content });
const pushed = async (n) => until(`${n} pushes to the demo account`, async () => (await control("/pushes/log", { to: "u_demo" })).pushes.length >= n);

describe("a direct message's sound and notification", () => {
  it("nothing on the open, focused conversation; unfocused both; another conversation focused the sound only", async (t) => {
    const { page } = await openWebsite(t, "/dm/u_alice");
    await page.locator(".chat-input textarea").waitFor();
    // The conversation's history first, so the new message lands in a loaded list.
    await page.locator(".message-row").first().waitFor();

    await dmFrom("u_alice", "first");
    await pushed(1);
    await page.locator(".message-row", { hasText: "first" }).waitFor();
    // The sound starts once its file is read; room for one that should not come.
    await nothingWithin(300);
    assert.deepEqual([await sounds(page), await notes(page)], [[], []]);

    await setFocus(page, false);
    await pastSoundPause(page);
    await dmFrom("u_alice", "look **here** ~~now~~");
    await until("the sound and the notification", async () => (await sounds(page)).length === 1 && (await notes(page)).length === 1);
    const [note] = await notes(page);
    assert.equal(note.title, "Alice");
    assert.equal(note.body, "look here now");
    assert.equal(note.icon, "/avatars/alice.png");
    assert.equal(note.silent, true);
    assert.match(note.tag, /^m/);
    assert.deepEqual(await sounds(page), ["/sounds/notification.mp3"]);

    await clearSpies(page);
    await navigateInPage(page, "/dm/u_bob");
    await setFocus(page, true);
    await pastSoundPause(page);
    await dmFrom("u_alice", "third");
    await until("the sound", async () => (await sounds(page)).length === 1);
    // Room for a notification that should not come.
    await nothingWithin(300);
    assert.deepEqual(await notes(page), []);
  });
});

describe("the sound's pause per kind", () => {
  it("two channel pushes within a second sound once; a direct message right after still plays", async (t) => {
    const { page } = await openWebsite(t, "/dashboard");
    await setFocus(page, false);
    // A real mention through the send route, then a second push at once.
    await control("/messages/post", { from: "u_alice", channelId: "c_hq_general", content: "<@u_demo> ready?" });
    await pushed(1);
    const push = (await control("/pushes/log", { to: "u_demo" })).pushes[0];
    assert.equal(push.type, "message_mention");
    assert.deepEqual([push.title, push.data.serverId, push.data.channelId, push.data.senderAvatar], ["Alice", "s_hq", "c_hq_general", "/avatars/alice.png"]);
    await control("/pushes/send", { to: "u_demo", type: "message_mention", title: "Bob", body: "again", data: { serverId: "s_hq", channelId: "c_hq_general", messageId: "mx" } });
    await dmFrom("u_bob", "psst");
    await until("two notifications and the DM", async () => (await notes(page)).length === 3);
    await until("the sounds", async () => (await sounds(page)).length >= 2);
    // Room for a third sound that should not come.
    await nothingWithin(300);
    assert.deepEqual(await sounds(page), ["/sounds/notification.mp3", "/sounds/notification.mp3"]);
  });

  it("a muted channel's mention is not pushed", async (t) => {
    const { page } = await openWebsite(t, "/dashboard");
    await control("/messages/post", { from: "u_alice", channelId: "c_den_news", content: "<@u_demo> muted here" });
    await dmFrom("u_alice", "after");
    await pushed(1);
    const types = (await control("/pushes/log", { to: "u_demo" })).pushes.map((p) => p.type);
    assert.deepEqual(types, ["dm_message"]);
    assert.ok(page);
  });
});

/** A WAV file of silence: 8 kHz mono 8-bit. */
function wav(seconds) {
  const n = Math.round(8000 * seconds);
  const b = Buffer.alloc(44 + n, 128);
  b.write("RIFF", 0);
  b.writeUInt32LE(36 + n, 4);
  b.write("WAVEfmt ", 8);
  b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20);
  b.writeUInt16LE(1, 22);
  b.writeUInt32LE(8000, 24);
  b.writeUInt32LE(8000, 28);
  b.writeUInt16LE(1, 32);
  b.writeUInt16LE(8, 34);
  b.write("data", 36);
  b.writeUInt32LE(n, 40);
  return b;
}

describe("own sounds", () => {
  it("refuses what does not fit with its reason and keeps a file that does", async (t) => {
    const { page } = await openWebsite(t, "/settings?tab=notifications");
    const row = page.locator("[data-sound=dm]");
    await row.waitFor();
    const pick = (name, mimeType, buffer) => row.locator("input[type=file]").setInputFiles({ name, mimeType, buffer });
    const cases = [
      ["big.mp3", "audio/mpeg", Buffer.alloc(2 * 1048576), "Keep it under 1 MB."],
      ["long.wav", "audio/wav", wav(7), "Keep it under 6 seconds."],
      ["x.mp3", "text/plain", Buffer.from("hello"), "That isn't an audio file."],
      ["words.mp3", "audio/mpeg", Buffer.from("not audio at all, only words ".repeat(20)), "This file can't be played here. Try an MP3, OGG or WAV."],
    ];
    for (const [name, type, buffer, text] of cases) {
      await pick(name, type, buffer);
      await toastShown(page, text);
    }
    assert.equal(await row.locator(".settings-row-hint").innerText(), "Default sound");
    await pick("short.wav", "audio/wav", wav(1));
    await until("the file's name", async () => (await row.locator(".settings-row-hint").innerText()) === "Your sound: short.wav");
    await until("the preview", async () => (await page.evaluate(() => window.__sounds)).some((s) => s.startsWith("blob:")));
    await row.getByRole("button", { name: "Back to default" }).click();
    await until("the default again", async () => (await row.locator(".settings-row-hint").innerText()) === "Default sound");
  });
});

describe("the soft prompt", () => {
  it("waits while the user types and shows on the next push; \"Not now\" closes it unsettled", async (t) => {
    const { page } = await openWebsite(t, "/dm/u_bob", { permission: "default" });
    const box = page.locator(".chat-input textarea");
    await box.click();
    await dmFrom("u_alice", "one");
    await pushed(1);
    await until("the message's sound", async () => (await sounds(page)).length === 1);
    // The prompt's check runs after the message; room for a prompt that should not come.
    await nothingWithin(300);
    assert.equal(await page.getByText("Get notified when someone replies?").count(), 0);
    await page.evaluate(() => document.activeElement?.blur());
    await pastSoundPause(page);
    await dmFrom("u_alice", "two");
    await page.getByText("Get notified when someone replies?").waitFor();
    assert.equal(await page.locator("[data-push-prompt] strong").count(), 3);
    const record = await page.evaluate(() => JSON.parse(localStorage.getItem("corvel-push-prompt")));
    assert.equal(record.askCount, 1);
    await page.getByRole("button", { name: "Not now" }).click();
    await until("closed", async () => (await page.getByText("Get notified when someone replies?").count()) === 0);
    assert.notEqual((await page.evaluate(() => JSON.parse(localStorage.getItem("corvel-push-prompt")))).settled, true);
  });
  it("\"Turn them on\" refused in the browser: the blocked toast, and settled", async (t) => {
    const { page } = await openWebsite(t, "/dashboard", { permission: "default", answer: "denied" });
    await dmFrom("u_alice", "hello");
    await page.getByRole("button", { name: "Turn them on" }).click();
    await toastShown(page, "Notifications are blocked for Corvel in your browser settings.");
    await until("closed", async () => (await page.getByText("Get notified when someone replies?").count()) === 0);
    assert.equal((await page.evaluate(() => JSON.parse(localStorage.getItem("corvel-push-prompt")))).settled, true);
  });
});

describe("the service worker", () => {
  it("shows nothing while a window of the site has focus, and the push itself with none open", async (t) => {
    const { page, context } = await openWebsite(t, "/dashboard");
    await context.grantPermissions(["notifications"], { origin: rig.origin });
    const cdp = await context.newCDPSession(page);
    const registrations = [];
    cdp.on("ServiceWorker.workerRegistrationUpdated", (e) => registrations.push(...e.registrations));
    await cdp.send("ServiceWorker.enable");
    await page.evaluate(() => navigator.serviceWorker.ready);
    await until("the registration", async () => registrations.some((r) => !r.isDeleted));
    const reg = registrations.find((r) => !r.isDeleted);
    const count = () => page.evaluate(async () => (await (await navigator.serviceWorker.ready).getNotifications()).length);
    const deliver = (data) => cdp.send("ServiceWorker.deliverPushMessage", { origin: rig.origin, registrationId: reg.registrationId, data: JSON.stringify(data) });
    if (!(await page.evaluate(() => Document.prototype.hasFocus.call(document)))) {
      t.skip("the headless window reports no focus");
      return;
    }
    await deliver({ title: "Eve", body: "while focused" });
    // The worker's answer to a push is not told; room for a notification that should not come.
    await nothingWithin(500);
    assert.equal(await count(), 0);
    // With no window of the site left, the worker shows the push itself.
    await page.goto("about:blank");
    await deliver({ title: "Eve", body: "in the background", data: { type: "dm_message", channelId: "u_eve" } });
    const worker = context.serviceWorkers()[0] ?? (await context.waitForEvent("serviceworker"));
    await until("the worker's notification, shown with no window open", () => worker.evaluate(async () => (await self.registration.getNotifications()).length === 1));
    await page.goto(`${rig.origin}/auth.html`);
    await until("the worker's notification", async () => (await count()) === 1);
    const shown = await page.evaluate(async () => (await (await navigator.serviceWorker.ready).getNotifications()).map((n) => [n.title, n.body, n.badge, n.tag]));
    assert.deepEqual(shown, [["Eve", "in the background", `${rig.origin}/images/badge.png`, "dm_message"]]);
  });
});

describe("in the desktop shell (bridge stub)", () => {
  it("refused once shows the blocked hint; \"Enable\" refused again opens the desktop's settings", async (t) => {
    await control("/reset", {});
    const { page } = await rig.open(t, { desktop: true });
    await page.addInitScript(() => {
      window.__bridgeHandlers["plugin:notification|is_permission_granted"] = () => false;
      window.__bridgeHandlers["plugin:notification|request_permission"] = () => "denied";
      window.__bridgeHandlers["open_notification_settings"] = () => false;
    });
    await page.goto(rig.origin);
    await signIn(page);
    await navigateInPage(page, "/settings?tab=notifications");
    const hint = page.locator("[data-row=system-notifications] .settings-row-hint");
    await until("the first hint", async () => (await hint.innerText().catch(() => "")) === "Notifications have not been enabled yet.");
    const bridge = bridgeOf(page);
    await page.getByRole("button", { name: "Enable" }).click();
    await toastShown(page, "Notification permission was denied.");
    await until("the blocked hint", async () => (await hint.innerText()) === "Notifications are blocked on this device.");
    assert.equal(await page.evaluate(() => localStorage.getItem("corvel-notif-denied")), "true");
    await bridge.clearCalls();
    await page.getByRole("button", { name: "Enable" }).click();
    await until("the settings opened", async () => (await bridge.calls()).some((c) => c.command === "open_notification_settings"));
    const commands = (await bridge.calls()).map((c) => c.command);
    assert.ok(commands.indexOf("plugin:notification|request_permission") < commands.indexOf("open_notification_settings"), commands.join(", "));
  });
});
