// The message list and composer in Chromium against the test platform.
import { describe, it } from "node:test";
import { control, navigateInPage, setUpRig, signIn, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });

async function openConversation(t, path) {
  await control("/reset", {});
  const opened = await rig.open(t);
  await opened.page.goto(rig.origin);
  await signIn(opened.page);
  await navigateInPage(opened.page, path);
  await opened.page.waitForSelector(".message-list-scroller [data-message-id]");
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
