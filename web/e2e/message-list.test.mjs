// The message list and composer in Chromium against the test platform.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { control, setUpRig, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });
const DEMO = ["demo@corvel.test", "corvel-demo-2026", ""];

async function openConversation(t, path) {
  await control("/reset", {});
  const opened = await rig.open(t);
  const { page } = opened;
  await page.goto(rig.origin);
  await page.waitForFunction(() => window.__corvelTest?.session && !window.__corvelTest.session.state().isLoading);
  assert.equal(await page.evaluate((a) => window.__corvelTest.session.login(...a), DEMO), true);
  await page.waitForFunction(() => window.__corvelTest.gateway.state().connected);
  await page.evaluate((p) => {
    history.pushState(null, "", p);
    dispatchEvent(new PopStateEvent("popstate"));
  }, path);
  await page.waitForSelector(".message-list-scroller [data-message-id]");
  return opened;
}

describe("message list", () => {
  it("a channel opens with its messages and a message sent with Enter arrives once", async (t) => {
    const { page } = await openConversation(t, "/servers/s_hq/channels/c_hq_general");
    const box = page.locator(".chat-input textarea");
    await box.fill("hello from the list test");
    await box.press("Enter");
    await until("the sent message, confirmed", async () =>
      (await page.locator(".message-row", { hasText: "hello from the list test" }).count()) === 1 &&
      (await page.evaluate(() => !document.querySelector('.message-row[data-message-id^="temp"]'))),
    );
  });
});
