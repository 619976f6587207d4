import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { setUpRig } from "./harness.mjs";

const rig = setUpRig();

async function booted(t) {
  const { page } = await rig.open(t);
  await page.goto(rig.origin);
  await page.waitForFunction(() => window.__corvelTest?.dialogs);
  // The boot splash covers the page for its minimum time: clicks and focus go to it until then.
  await page.waitForFunction(() => {
    const el = document.getElementById("boot-splash");
    return !el || el.style.display === "none";
  });
  // Ask through the test hook; the answer lands on window.__answer.
  const ask = (fn, opts) =>
    page.evaluate(([fn, opts]) => {
      window.__answer = "pending";
      window.__corvelTest.dialogs[fn](opts).then((v) => (window.__answer = v === undefined ? "none" : v));
    }, [fn, opts]);
  const answer = () => page.waitForFunction(() => window.__answer !== "pending").then(() => page.evaluate(() => window.__answer));
  return { page, ask, answer };
}

describe("dialogs", () => {
  it("confirm resolves by mouse and by keyboard", async (t) => {
    const { page, ask, answer } = await booted(t);
    await ask("openConfirmDialog", { title: "Delete?", body: "Gone for good.", confirmLabel: "Delete", destructive: true });
    await page.getByRole("button", { name: "Delete" }).click();
    assert.equal(await answer(), true);

    await ask("openConfirmDialog", { title: "Delete?", confirmLabel: "Delete" });
    const confirm = page.getByRole("button", { name: "Delete" });
    await page.waitForFunction(() => document.activeElement?.textContent === "Delete");
    await page.keyboard.press("Escape");
    assert.equal(await answer(), false);

    await ask("openConfirmDialog", { title: "Again?", confirmLabel: "Go" });
    await page.waitForFunction(() => document.activeElement?.textContent === "Go");
    await page.keyboard.press("Enter");
    assert.equal(await answer(), true);
    assert.equal(await confirm.count(), 0);
  });

  it("prompt trims by keyboard, cycles focus with Tab and answers none from the backdrop", async (t) => {
    const { page, ask, answer } = await booted(t);
    await ask("openPromptDialog", { title: "Rename", label: "Name", initialValue: "old", maxLength: 10 });
    const input = page.getByRole("dialog").getByRole("textbox");
    await page.getByRole("heading", { name: "Rename" }).waitFor();
    await page.waitForFunction(() => document.activeElement?.tagName === "INPUT");
    await page.keyboard.type("  New name  ");
    assert.equal(await page.getByText("12/10").count(), 1);
    assert.equal(await page.getByRole("button", { name: "Save" }).isDisabled(), true);
    await input.fill("  Fresh  ");
    // Tab from the last button wraps to the first focusable element of the dialog.
    await page.getByRole("button", { name: "Save" }).focus();
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("aria-label")), "Close");
    await input.focus();
    await page.keyboard.press("Enter");
    assert.equal(await answer(), "Fresh");

    await ask("openPromptDialog", { title: "Other" });
    await page.getByRole("heading", { name: "Other" }).waitFor();
    // Below the title strip: a press over its drag area moves the window instead.
    await page.mouse.click(5, 300);
    assert.equal(await answer(), "none");
  });

  it("toasts stack and expire", async (t) => {
    const { page } = await booted(t);
    await page.clock.install();
    await page.evaluate(() => {
      const d = window.__corvelTest.dialogs;
      d.showToast("Saved", "success");
      d.showToast("Failed", "error");
      d.showAlert({ title: "Heads up", text: "Read this", icon: "warning" });
    });
    const toasts = page.locator("[data-sonner-toast]");
    await page.getByText("Heads up — Read this").waitFor();
    assert.equal(await toasts.count(), 3);
    await page.clock.runFor(10000);
    await page.waitForFunction(() => document.querySelectorAll("[data-sonner-toast]").length === 0);
  });
});
