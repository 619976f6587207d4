// The title strip, its tabs and window buttons, the layout frame and the shared overlays,
// in Chromium with the bridge stub against the test platform.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { bridgeOf, connectionSettled, control, DEMO_ACCOUNT, frames, navigateInPage, setUpRig, signIn as signInAs, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });
const ALICE = ["alice@example.com", "correct-horse-9", ""];

const path = (page) => page.evaluate(() => location.pathname + location.search);
const tabs = (page) => page.evaluate(() => window.__corvelTest.layout.tabs());
const go = (page, to) =>
  page.evaluate((p) => {
    history.pushState(null, "", p);
    dispatchEvent(new PopStateEvent("popstate"));
  }, to);

async function signIn(t, opts = {}) {
  await control("/reset", {});
  const { page, errors } = await rig.open(t, opts);
  await page.goto(rig.origin);
  await page.waitForFunction(() => window.__corvelTest?.session && !window.__corvelTest.session.state().isLoading);
  assert.equal(await page.evaluate((a) => window.__corvelTest.session.login(...a), ALICE), true);
  await page.waitForSelector('[data-view="signed-in"]', { state: "attached" });
  await until("the servers", () => page.evaluate(() => window.__corvelTest.servers.state().servers.length > 0));
  return { page, errors, bridge: bridgeOf(page) };
}

describe("tabs", () => {
  it("server and conversation routes open tabs; closing the active last tab opens /dashboard; /settings keeps the tabs with none active", async (t) => {
    const { page, errors } = await signIn(t);
    await go(page, "/servers/s_hq/channels/c_hq_general");
    await page.waitForSelector('.strip-tab[data-tab-kind="server"] >> text=Demo HQ');
    await go(page, "/dm/u_bob");
    await until("the conversation tab", async () => (await tabs(page)).tabs.length === 2);
    await go(page, "/dm/u_cara");
    await until("the retargeted tab", async () => (await tabs(page)).tabs[1]?.targetId === "u_cara");
    const state = await tabs(page);
    assert.deepEqual(
      state.tabs.map((x) => [x.kind, x.targetId]),
      [
        ["server", "s_hq"],
        ["dm", "u_cara"],
      ],
    );
    // A click on the inactive server tab opens its route, channel included.
    await page.click('.strip-tab[data-tab-kind="server"]');
    await until("the server route", async () => (await path(page)) === "/servers/s_hq/channels/c_hq_general");

    await go(page, "/settings");
    await until("no active tab", async () => (await tabs(page)).activeTabId === null);
    assert.equal((await tabs(page)).tabs.length, 2);
    assert.equal(await page.locator(".strip-tab-active").count(), 0);

    // Closing the active middle tab hands over to the one that moved into its place.
    await go(page, "/servers/s_den");
    await until("three tabs", async () => (await tabs(page)).tabs.length === 3);
    await page.click('.strip-tab[data-tab-kind="server"] >> nth=0');
    await page.click('.strip-tab-active [aria-label="Close tab"]');
    await until("the conversation's route", async () => (await path(page)) === "/dm/u_cara");
    await page.click('.strip-tab-active [aria-label="Close tab"]');
    // The server's address opened its default channel.
    await until("the den's route", async () => (await path(page)) === "/servers/s_den/channels/c_den_chat");
    await page.click('.strip-tab-active [aria-label="Close tab"]');
    await until("the dashboard", async () => (await path(page)) === "/dashboard");
    assert.deepEqual(await tabs(page), { tabs: [], activeTabId: null });
    assert.deepEqual(errors, []);
  });

  it("the tabs survive a reload; an id dropped from another program stays one path segment", async (t) => {
    const { page } = await signIn(t);
    await page.evaluate(() => {
      const dt = new DataTransfer();
      dt.setData("application/x-corvel-server", JSON.stringify({ serverId: "../settings" }));
      const strip = document.querySelector(".title-strip");
      for (const type of ["dragover", "drop"]) strip.dispatchEvent(new DragEvent(type, { dataTransfer: dt, bubbles: true, cancelable: true }));
    });
    await until("the dropped server's route", async () => (await path(page)) === "/servers/..%2Fsettings");
    assert.equal(await page.locator(".strip-tab-active .strip-tab-name").textContent(), "Loading…");
    await page.reload();
    await page.waitForSelector('[data-view="signed-in"]', { state: "attached" });
    assert.deepEqual((await tabs(page)).tabs.map((x) => x.targetId), ["../settings"]);
  });

  it("the picker: Up and Down wrap through the field and the entries, a choice opens a pinned tab, Escape closes", async (t) => {
    const { page } = await signIn(t);
    await page.click('[aria-label="New tab"]');
    const picker = page.locator('[role="dialog"][aria-label="Open in a new tab"]');
    await picker.waitFor();
    const focused = () => page.evaluate(() => document.activeElement?.textContent || document.activeElement?.getAttribute("placeholder"));
    assert.equal(await focused(), "Find a server or person…");
    const entries = await picker.locator("[data-pick]").allTextContents();
    assert.ok(entries.length >= 3, `entries: ${entries}`);
    await page.keyboard.press("ArrowDown");
    assert.equal(await focused(), entries[0]);
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("ArrowUp");
    assert.equal(await focused(), entries.at(-1));
    await page.keyboard.press("ArrowDown");
    assert.equal(await focused(), "Find a server or person…");
    await page.keyboard.type("zzzz");
    await picker.locator("text=No match.").waitFor();
    await page.keyboard.press("Escape");
    await picker.waitFor({ state: "detached" });

    await page.click('[aria-label="New tab"]');
    await page.keyboard.type("gentle");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await until("the guild's route", async () => (await path(page)) === "/servers/s_guild");
    await picker.waitFor({ state: "detached" });
    await page.click('[aria-label="New tab"]');
    await page.mouse.click(600, 400);
    await picker.waitFor({ state: "detached" });
  });
});

describe("window buttons", () => {
  it("Close: the call is left before handle_close_request; with close-to-tray on it is not; a failed request closes the window", async (t) => {
    const { page, bridge } = await signIn(t);
    await page.evaluate(() => window.__corvelTest.layout.fakeCall("s_hq"));
    const set = (handlers) =>
      page.evaluate((h) => {
        for (const [k, v] of Object.entries(h))
          window.__bridgeHandlers[k] = () => {
            if (v === "fail") throw "refused";
            return v;
          };
      }, handlers);
    const closes = async () => (await bridge.calls()).map((c) => c.command).filter((c) => c === "call:leave" || c === "get_close_to_tray" || c === "handle_close_request" || c === "plugin:window|close");
    const cases = [
      [{ get_close_to_tray: false, handle_close_request: null }, ["get_close_to_tray", "call:leave", "handle_close_request"]],
      [{ get_close_to_tray: true }, ["get_close_to_tray", "handle_close_request"]],
      [{ get_close_to_tray: false, handle_close_request: "fail" }, ["get_close_to_tray", "call:leave", "handle_close_request", "plugin:window|close"]],
    ];
    for (const [handlers, want] of cases) {
      await set(handlers);
      await bridge.clearCalls();
      await page.click('.strip-window-buttons [aria-label="Close"]');
      await until(`close sequence ${want}`, async () => (await closes()).length === want.length);
      assert.deepEqual(await closes(), want);
    }
  });

  it("Minimize, and Maximize that reads Restore while maximised or full screen, after every resize", async (t) => {
    const { page, bridge } = await signIn(t);
    await page.click('[aria-label="Minimize"]');
    await until("minimize", async () => (await bridge.calls()).some((c) => c.command === "plugin:window|minimize"));
    await page.evaluate(() => {
      window.__bridgeHandlers["plugin:window|is_maximized"] = () => true;
    });
    await page.click('[aria-label="Maximize"]');
    await until("toggle", async () => (await bridge.calls()).some((c) => c.command === "plugin:window|toggle_maximize"));
    await bridge.deliver("window://resized", { width: 1920, height: 1080 });
    await page.locator('.strip-window-buttons [aria-label="Restore"]').waitFor();
    await page.evaluate(() => {
      window.__bridgeHandlers["plugin:window|is_maximized"] = () => false;
      window.__bridgeHandlers["plugin:window|is_fullscreen"] = () => true;
    });
    await bridge.clearCalls();
    await page.click('[aria-label="Restore"]');
    await until("leaving full screen", async () => (await bridge.calls()).some((c) => c.command === "plugin:window|set_fullscreen" && c.args.value === false));
    assert.ok(!(await bridge.calls()).some((c) => c.command === "plugin:window|toggle_maximize"));
    // Frame colours belong to another system's window frame.
    assert.ok(!(await bridge.calls()).some((c) => c.command === "set_window_frame_color"));
  });

  it("a press on the strip's free area drags the window; one on a tab or a button does not", async (t) => {
    const { page, bridge } = await signIn(t);
    await go(page, "/servers/s_hq");
    await page.waitForSelector(".strip-tab");
    await bridge.clearCalls();
    const drags = async () => (await bridge.calls()).filter((c) => c.command === "plugin:window|start_dragging").length;
    await page.click(".strip-tab");
    await page.click('[aria-label="Minimize"]');
    assert.equal(await drags(), 0);
    const fill = await page.locator(".title-strip-fill").boundingBox();
    await page.mouse.click(fill.x + fill.width / 2, fill.y + fill.height / 2);
    await until("a drag", async () => (await drags()) === 1);
  });
});

describe("overlays", () => {
  it("Leaving Corvel: Stay here opens nothing; Always trust stores the host and opens; the next link to it opens without asking", async (t) => {
    const { page } = await signIn(t, { init: () => (window.open = (...a) => ((window.__opened ??= []).push(a), null)) });
    const ask = (url) => page.evaluate((u) => window.__corvelTest.layout.confirmLink(u), url);
    assert.equal(await ask("javascript:alert(1)"), false);
    assert.equal(await ask("data:text/html,hi"), false);
    assert.equal(await page.locator("text=Leaving Corvel").count(), 0);
    assert.equal(await ask("https://stay.example/"), false);
    await page.locator("text=Leaving Corvel").waitFor();
    await page.click("text=Stay here");
    await page.locator("text=Leaving Corvel").waitFor({ state: "detached" });
    assert.equal(await ask("https://Example.org/page?q=1"), false);
    const dialog = page.locator('[role="dialog"]');
    await dialog.locator("text=Leaving Corvel").waitFor();
    assert.match(await dialog.textContent(), /This link goes to example\.org, which is outside Corvel\. Only continue if you trust it\./);
    assert.equal(await dialog.locator("strong").textContent(), "example.org");
    await page.click("text=Always trust example.org");
    assert.deepEqual(await page.evaluate(() => window.__opened), [["https://example.org/page?q=1", "_blank", "noopener,noreferrer"]]);
    assert.equal(await page.locator("text=Leaving Corvel").count(), 0);
    assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem("corvel-trusted-domains"))), ["example.org"]);
    assert.equal(await ask("https://example.org/other"), true);
    assert.equal(await page.evaluate(() => window.__corvelTest.layout.confirmLink(location.origin + "/dashboard")), true);
  });

  it("tooltips show 12 px off their element, and a scroll hides them", async (t) => {
    const { page } = await signIn(t);
    const button = page.locator('[aria-label="New tab"]');
    await button.hover();
    const tip = page.locator('[role="tooltip"]');
    await tip.waitFor();
    assert.equal(await tip.textContent(), "New tab");
    await until("placed", async () => (await tip.evaluate((el) => el.style.visibility)) !== "hidden");
    const [b, tb] = [await button.boundingBox(), await tip.boundingBox()];
    assert.ok(Math.abs(tb.y - (b.y + b.height) - 12) < 1.5, `gap ${tb.y - (b.y + b.height)}`);
    assert.ok(Math.abs(tb.x + tb.width / 2 - (b.x + b.width / 2)) < 1.5 || tb.x === 8);
    await page.evaluate(() => document.dispatchEvent(new Event("scroll")));
    await tip.waitFor({ state: "detached" });
  });

  it("the notification banner: shown while denied, Enable falls back to the system settings then to the message, Dismiss is remembered", async (t) => {
    const { page, bridge } = await signIn(t, {
      // The desktop add-on refuses, and an earlier refusal was remembered.
      init: () => {
        localStorage.setItem("corvel-notif-denied", "true");
        window.__bridgeHandlers["plugin:notification|is_permission_granted"] = () => false;
        window.__bridgeHandlers["plugin:notification|request_permission"] = () => "denied";
      },
    });
    const banner = page.locator(".notification-banner");
    await banner.waitFor();
    assert.match(await banner.textContent(), /Notifications are blocked\.\s*Enable them in your notification settings\./);
    await page.evaluate(() => (window.__bridgeHandlers.open_notification_settings = () => true));
    await banner.getByRole("button", { name: "Enable" }).click();
    await until("the system settings", async () => (await bridge.calls()).some((c) => c.command === "open_notification_settings"));
    await page.evaluate(() => (window.__bridgeHandlers.open_notification_settings = () => false));
    await banner.getByRole("button", { name: "Enable" }).click();
    await page.locator("text=Notification permission was denied.").waitFor();
    // Once it has slid in, the toast sits below the banner, whose buttons stay in reach.
    const toast = page.locator("[data-sonner-toast]", { hasText: "Notification permission was denied." });
    const settled = async () => {
      const at = await toast.evaluate((e) => e.getBoundingClientRect().top);
      await frames(page, 4);
      return at === (await toast.evaluate((e) => e.getBoundingClientRect().top)) && at;
    };
    const toastTop = await until("the toast settled", settled);
    const under = await banner.boundingBox();
    assert.ok(toastTop >= under.y + under.height, `the toast at ${toastTop} px covers the banner down to ${under.y + under.height} px`);
    await banner.getByRole("button", { name: "Dismiss" }).click();
    await banner.waitFor({ state: "detached" });
    assert.equal(await page.evaluate(() => localStorage.getItem("notification-banner-dismissed")), "true");
    await page.reload();
    await page.waitForSelector('[data-view="signed-in"]', { state: "attached" });
    await page.waitForSelector(".app-layout");
    assert.equal(await banner.count(), 0);
  });
});

/** The rectangles of the elements `selector` matches, by their labels. */
const rects = (page, selector) =>
  page.$$eval(selector, (els) => Object.fromEntries(els.map((e) => [e.getAttribute("aria-label"), (({ left, top, width }) => ({ left, top, width }))(e.getBoundingClientRect())])));

describe("places in the frame", () => {
  it("in a server the user panel sits at the foot of the channel list, with its voice, theme and settings buttons", async (t) => {
    const { page } = await signIn(t);
    await go(page, "/servers/s_hq/channels/c_hq_general");
    const panel = page.locator(".channel-list .user-panel");
    await panel.waitFor();
    const [list, foot] = await Promise.all([page.locator(".channel-list").boundingBox(), panel.boundingBox()]);
    assert.ok(Math.abs(list.y + list.height - (foot.y + foot.height)) < 1, "the panel ends where the list ends");
    for (const name of ["Mute", "Deafen", "Theme", "User Settings"]) assert.equal(await panel.getByRole("button", { name, exact: true }).count(), 1, name);
  });

  it("the collapsed resource dock shows only its tab, beside the content; open, its panel slides into view", async (t) => {
    const { page } = await signIn(t);
    await go(page, "/dashboard?view=friends");
    const tab = page.locator(".resource-dock__tab");
    await tab.waitFor();
    const collapsed = () =>
      page.evaluate(() => {
        const box = (sel) => document.querySelector(sel).getBoundingClientRect();
        const tab = box(".resource-dock__tab");
        const content = box(".layout-content");
        // Every point of the right edge outside the tab belongs to the page, not to the dock.
        const edge = [];
        for (let y = 50; y < innerHeight; y += 10) {
          const hit = document.elementFromPoint(innerWidth - 2, y);
          if (hit?.closest(".resource-dock") && !hit.closest(".resource-dock__tab")) edge.push(y);
        }
        return { tabLeft: tab.left, contentRight: content.right, panelShown: document.querySelector(".resource-dock__panel").checkVisibility({ visibilityProperty: true }), edge };
      });
    const before = await collapsed();
    assert.deepEqual(before.edge, [], "the hidden panel reaches into the window");
    assert.equal(before.panelShown, false);
    assert.ok(before.contentRight <= before.tabLeft, `the content (to ${before.contentRight} px) runs under the tab (from ${before.tabLeft} px)`);

    await tab.click();
    const panel = page.locator(".resource-dock__panel");
    await until("the panel slid out", async () => {
      const b = await panel.boundingBox();
      return b && b.x + b.width <= 1280 && b.x <= 1280 - 240;
    });
    assert.equal(await panel.evaluate((e) => e.checkVisibility({ visibilityProperty: true })), true);
    await tab.click();
    await until("the panel hidden again", () => panel.evaluate((e) => !e.checkVisibility({ visibilityProperty: true })));
    assert.deepEqual((await collapsed()).edge, []);
  });

  it("a row's hover toolbar is drawn above the group before it", async (t) => {
    // Two people write a moment apart: the second group follows the first without a gap, so
    // the bar over its first row reaches up into the first group.
    const { page } = await signIn(t);
    const other = await rig.open(t);
    await other.page.goto(rig.origin);
    await signInAs(other.page, DEMO_ACCOUNT);
    const send = async (p, text) => {
      await navigateInPage(p, "/servers/s_hq/channels/c_hq_archive");
      await p.locator(".chat-input textarea").fill(text);
      await p.locator(".chat-input textarea").press("Enter");
    };
    await send(other.page, "first of two");
    await send(page, "second of two");
    const row = page.locator(".message-row", { hasText: "second of two" });
    await page.locator(".message-row", { hasText: "first of two" }).waitFor();
    await row.waitFor();
    await connectionSettled(page);
    await row.hover();
    const bar = row.locator(".message-hover-bar");
    await bar.waitFor();
    await frames(page);
    const reach = await bar.evaluate((b) => {
      const r = b.getBoundingClientRect();
      const group = b.closest(".message-list-group").getBoundingClientRect();
      const hits = [0.15, 0.5, 0.85].map((f) => b.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height * f)));
      return { above: r.top < group.top, hits };
    });
    assert.equal(reach.above, true, "the bar does not reach above its group");
    assert.deepEqual(reach.hits, [true, true, true]);
  });

  it("the channel header's buttons keep their places while the side panel opens and closes", async (t) => {
    const { page } = await signIn(t);
    await go(page, "/servers/s_hq/channels/c_hq_general");
    await connectionSettled(page);
    await page.locator(".member-list").waitFor();
    const buttons = ".channel-header .channel-header-tools [aria-label]";
    const withMembers = await rects(page, buttons);
    await page.getByRole("button", { name: "Member List" }).click();
    await page.locator(".member-list").waitFor({ state: "detached" });
    assert.deepEqual(await rects(page, buttons), withMembers);
    await page.getByRole("button", { name: "Search messages" }).click();
    await page.locator(".server-side-search").waitFor();
    assert.deepEqual(await rects(page, buttons), withMembers);
  });
});
