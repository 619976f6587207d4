// The message list and composer in Chromium against the test platform.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { control, frames, navigateInPage, setUpRig, signIn, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });
const GENERAL = "/servers/s_hq/channels/c_hq_general";
const ARCHIVE = "/servers/s_hq/channels/c_hq_archive";
const GAMES = "/servers/s_hq/channels/c_hq_games";

async function openConversation(t, path, { before } = {}) {
  await control("/reset", {});
  const opened = await rig.open(t);
  await opened.page.goto(rig.origin);
  await signIn(opened.page);
  if (before) await before(opened.page);
  await navigateInPage(opened.page, path);
  await opened.page.waitForSelector(".message-list-scroller [data-message-id]");
  return opened;
}

const buffer = (page, key) => page.evaluate((k) => window.__corvelTest.messages.buffer(k), key);

/** The scroller's distance to its end and the row ids inside its visible band. */
const view = (page) =>
  page.evaluate(() => {
    const s = document.querySelector(".message-list-scroller");
    const box = s.getBoundingClientRect();
    const visible = [...s.querySelectorAll(".message-row[data-message-id]")]
      .filter((r) => {
        const b = r.getBoundingClientRect();
        return b.bottom > box.top && b.top < box.bottom;
      })
      .map((r) => r.dataset.messageId);
    return { distance: s.scrollHeight - s.scrollTop - s.clientHeight, scrollTop: s.scrollTop, visible };
  });

/** Where a row sits against the scroller's top edge. */
const rowOffset = (page, id) =>
  page.evaluate((id) => {
    const s = document.querySelector(".message-list-scroller");
    const r = s.querySelector(`[data-message-id="${id}"]`);
    return r ? r.getBoundingClientRect().top - s.getBoundingClientRect().top : null;
  }, id);

const setScrollTop = (page, top) => page.evaluate((top) => (document.querySelector(".message-list-scroller").scrollTop = top), top);

/** Scrolls to `px` above the end as it is now. */
const awayFromEnd = (page, px) =>
  page.evaluate((px) => {
    const s = document.querySelector(".message-list-scroller");
    s.scrollTop = s.scrollHeight - s.clientHeight - px;
  }, px);

/** Waits until the content's height has held for a few frames (groups drawn, images in). */
const settled = (page) =>
  page.evaluate(
    () =>
      new Promise((ok) => {
        const s = document.querySelector(".message-list-scroller");
        let last = -1;
        let same = 0;
        const check = () => {
          same = s.scrollHeight === last ? same + 1 : 0;
          last = s.scrollHeight;
          if (same >= 5) ok();
          else requestAnimationFrame(check);
        };
        check();
      }),
  );

describe("message list", () => {
  it("a channel opens at its newest message and a message sent with Enter arrives once", async (t) => {
    const { page } = await openConversation(t, GENERAL);
    const b = await until("the first page", async () => ((await buffer(page, "c_hq_general"))?.ready ? buffer(page, "c_hq_general") : null));
    const newest = b.ids.at(-1);
    await until("the list at its end with the newest message in view", async () => {
      const v = await view(page);
      return v.distance < 30 && v.visible.includes(newest);
    });
    const box = page.locator(".chat-input textarea");
    await box.fill("hello from the list test");
    await box.press("Enter");
    await until("the sent message, confirmed", async () =>
      (await page.locator(".message-row", { hasText: "hello from the list test" }).count()) === 1 &&
      (await page.evaluate(() => !document.querySelector('.message-row[data-message-id^="temp"]'))),
    );
  });

  it("scrolling up through older pages keeps the text under the eyes in place", async (t) => {
    const { page } = await openConversation(t, ARCHIVE);
    await until("the first page", async () => (await buffer(page, "c_hq_archive"))?.ready);
    await settled(page);
    // Leave the end first: within 100 px of it the list still follows the end.
    await awayFromEnd(page, 300);
    await settled(page);
    const start = (await buffer(page, "c_hq_archive")).ids[0];
    const worst = await page.evaluate(async () => {
      const s = document.querySelector(".message-list-scroller");
      const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
      const top = (row) => row.getBoundingClientRect().top;
      const centreRow = () => {
        const box = s.getBoundingClientRect();
        const mid = box.top + box.height / 2;
        return [...s.querySelectorAll(".message-row")].find((r) => r.getBoundingClientRect().bottom > mid) ?? null;
      };
      let worst = 0;
      let loads = 0;
      let first = window.__corvelTest.messages.buffer("c_hq_archive").ids[0];
      for (let i = 0; i < 600 && loads < 4; i++) {
        const row = centreRow();
        if (!row) {
          await frame();
          continue;
        }
        const before = top(row);
        const step = Math.min(120, s.scrollTop);
        s.scrollTop -= step;
        await frame();
        await frame();
        if (row.isConnected) worst = Math.max(worst, Math.abs(top(row) - before - step));
        const now = window.__corvelTest.messages.buffer("c_hq_archive").ids[0];
        if (now !== first) {
          loads++;
          first = now;
        }
      }
      return { worst, loads };
    });
    assert.ok(worst.loads >= 3, `older pages loaded: ${worst.loads}`);
    assert.ok(worst.worst <= 1, `the visible text moved by ${worst.worst} px`);
    assert.notEqual((await buffer(page, "c_hq_archive")).ids[0], start);
  });

  it("a stored position comes back, and a changed history opens at the bottom", async (t) => {
    const { page } = await openConversation(t, GENERAL);
    await until("the list at its end", async () => (await view(page)).distance < 30);
    const { scrollTop } = await view(page);
    await setScrollTop(page, scrollTop - 900);
    await frames(page, 3);
    await settled(page);
    const anchor = (await view(page)).visible[1];
    const offset = await rowOffset(page, anchor);
    const height = await page.evaluate(() => document.querySelector(".message-list-scroller").scrollHeight);

    await navigateInPage(page, GAMES);
    await page.waitForSelector('.message-list[data-conversation="c_hq_games"]');
    await navigateInPage(page, GENERAL);
    await page.waitForSelector('.message-list[data-conversation="c_hq_general"] [data-message-id]');
    await frames(page, 3);
    assert.ok(Math.abs((await rowOffset(page, anchor)) - offset) <= 1, "the row read last is where it was");

    // Without an anchor item the offset is used, unless the content's height changed by more than half.
    for (const [scrollSize, expectBottom] of [
      [height, false],
      [height * 3, true],
      [height / 3, true],
    ]) {
      await navigateInPage(page, GAMES);
      await page.waitForSelector('.message-list[data-conversation="c_hq_games"]');
      await page.evaluate((p) => window.__corvelTest.messages.saveScrollPosition("c_hq_general", p), { scrollOffset: 1200, isAtBottom: false, scrollSize, anchorKey: null, anchorOffset: null });
      await navigateInPage(page, GENERAL);
      await page.waitForSelector('.message-list[data-conversation="c_hq_general"] [data-message-id]');
      await frames(page, 3);
      const v = await view(page);
      // Groups drawn above the stored offset move it a little as they keep the text in place.
      if (expectBottom) assert.ok(v.distance < 30, `at the bottom (${v.distance} px away)`);
      else assert.ok(v.distance > 300 && Math.abs(v.scrollTop - 1200) < 300, `near the stored offset (${v.scrollTop})`);
    }
  });

  it("a link to an old message loads the page around it and highlights it", async (t) => {
    const { page } = await openConversation(t, `${ARCHIVE}?msg=a_05000`);
    await until("the linked message, highlighted and in view", async () => {
      const v = await view(page);
      const highlighted = await page.evaluate(() => document.querySelector(".message-list-scroller")?.dataset.highlightedId);
      return v.visible.includes("a_05000") && highlighted === "a_05000";
    });
    const b = await buffer(page, "c_hq_archive");
    assert.ok(b.ids.includes("a_05000") && b.hasMoreAfter, "the window is the page around the message");
    // The highlight lasts two seconds.
    await until("the highlight gone", async () => !(await page.evaluate(() => document.querySelector(".message-list-scroller").dataset.highlightedId)), 4000);
  });

  it("a jump reaches a mounted row outside the kept references", async (t) => {
    const { page } = await openConversation(t, ARCHIVE);
    await until("the first page", async () => (await buffer(page, "c_hq_archive"))?.ready);
    for (let i = 0; i < 3; i++) await page.evaluate(() => window.__corvelTest.messages.fetchOlderMessages("c_hq_archive"));
    const b = await until("a full window", async () => {
      const now = await buffer(page, "c_hq_archive");
      return now.ids.length >= 200 ? now : null;
    });
    await page.waitForSelector(`[data-message-id="${b.ids[3]}"]`, { state: "attached" });
    const target = b.ids[3];
    await page.evaluate((id) => window.dispatchEvent(new CustomEvent("scrollToMessage", { detail: { messageId: id, channelId: "c_hq_archive" } })), target);
    await until("the old row in view and highlighted", async () => {
      const v = await view(page);
      return v.visible.includes(target) && (await page.evaluate(() => document.querySelector(".message-list-scroller").dataset.highlightedId)) === target;
    });
  });

  it("a new message at the bottom scrolls into view", async (t) => {
    const { page } = await openConversation(t, GENERAL);
    await until("the list at its end", async () => (await view(page)).distance < 30);
    const r = await control("/messages/post", { from: "u_alice", channelId: "c_hq_general", content: "a fresh arrival\n\nwith a second paragraph" });
    const id = r.messages[0].id ?? r.messages[0].message?.id;
    await until("the new message in view at the end", async () => {
      const v = await view(page);
      return v.distance < 30 && (id ? v.visible.includes(id) : true) && (await page.locator(".message-row", { hasText: "a fresh arrival" }).count()) === 1;
    });
  });

  it("the older-messages bar shows 100 px away; within 30 px it and the unread banner go", async (t) => {
    // Three messages arrive in #general while the reader is in #games.
    const { page } = await openConversation(t, GAMES);
    await control("/messages/post", { from: "u_alice", channelId: "c_hq_general", content: "while you were away", count: 3 });
    await until("the unread count", () => page.evaluate(() => window.__corvelTest.messages.unread.getUnreadCounts().c_hq_general === 3));
    await navigateInPage(page, GENERAL);
    await page.waitForSelector('.message-list[data-conversation="c_hq_general"] [data-message-id]');
    const unread = page.locator(".message-list-banner--unread");
    const older = page.getByText("You're viewing older messages");
    await until("the unread banner", async () => /3 new messages since/.test((await unread.textContent().catch(() => "")) ?? ""));
    await page.waitForSelector(".message-unread-divider");
    await until("the list placed at its end", async () => (await view(page)).distance < 30);
    await settled(page);
    await awayFromEnd(page, 60);
    await frames(page);
    assert.equal(await older.count(), 0, "60 px away still counts as the bottom");
    await awayFromEnd(page, 130);
    await until("the older-messages bar", async () => (await older.count()) === 1);
    assert.equal(await unread.count(), 1, "the unread banner stays while reading");
    await awayFromEnd(page, 50);
    await frames(page);
    assert.equal(await older.count(), 1, "coming back to 50 px is not yet the bottom");
    await awayFromEnd(page, 10);
    await until("both bars gone", async () => (await older.count()) === 0 && (await unread.count()) === 0);
  });
});
