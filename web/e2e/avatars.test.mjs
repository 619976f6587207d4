// Pictures of people across the views of the seeded world: Alice's is a server path the
// platform does not serve, so every view must fall back instead of showing a broken image.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { navigateInPage, openSignedInAt, setUpRig, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });

// Page code: the images in these places that the engine could not draw.
const brokenIn = (selector) =>
  [...document.querySelectorAll(`${selector} img`)].filter((img) => img.complete && img.naturalWidth === 0).map((img) => img.getAttribute("src"));

describe("avatars", () => {
  it("a picture that does not load gives way to the generated one the friends panel shows too, in the conversation list, the rail and the tabs", async (t) => {
    const { page } = await openSignedInAt(rig, t, "/dashboard");
    const generated = (selector) => page.locator(`${selector} img[src^="data:image/svg+xml"]`).first().getAttribute("src");
    await until("Alice's generated picture in the conversation list", () => page.locator('.dm-row[data-user-id="u_alice"] .dm-avatar img[src^="data:"]').count());
    const inList = await generated('.dm-row[data-user-id="u_alice"] .dm-avatar');
    const inPanel = await generated('.fp-row[data-user-id="u_alice"]');
    assert.equal(inList, inPanel);
    for (const place of [".dm-row", ".server-rail", ".fp-row"]) assert.deepEqual(await page.evaluate(brokenIn, place), [], place);
    await navigateInPage(page, "/dm/u_alice");
    const tab = '.strip-tab[data-tab-kind="dm"]';
    await until("Alice's generated picture in her tab", () => page.locator(`${tab} img[src^="data:"]`).count());
    assert.equal(await generated(tab), inPanel);
    assert.deepEqual(await page.evaluate(brokenIn, ".title-strip"), []);
  });
});
