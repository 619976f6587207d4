// The server page in Chromium against the test platform: its automatic route, access to a
// stranger's server, channel drops, a refused category and a collapsed category.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { URLS, control, navigateInPage, nothingWithin, setUpRig, signIn, toastShown, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });

async function opened(t, path) {
  await control("/reset", {});
  const o = await rig.open(t);
  await o.page.goto(rig.origin);
  await signIn(o.page);
  await o.page.waitForFunction(() => window.__corvelTest.servers.state().readStatesHydrated);
  await navigateInPage(o.page, path);
  return o;
}

const pathOf = (page) => page.evaluate(() => location.pathname);
const rowsOf = (page, categoryId) =>
  page.$$eval(`.channel-category:has(> [data-category-id="${categoryId}"]) .channel-row`, (els) => els.map((e) => e.getAttribute("data-channel-id")));

async function requestsTo(route) {
  const r = await fetch(`${URLS.control}/requests?route=${encodeURIComponent(route)}`);
  return r.json();
}

/** Drags `from` (a row) onto `to` (a row or a header) as the browser's drag events do, each drawn before the next. */
function drag(page, from, to, half) {
  return page.evaluate(
    async ([fromSel, toSel, h]) => {
      const pause = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const src = document.querySelector(fromSel);
      const dst = document.querySelector(toSel);
      const r = dst.getBoundingClientRect();
      const y = h === "lower" ? r.bottom - 2 : r.top + 2;
      const dataTransfer = new DataTransfer();
      const fire = (el, type, clientY) => el.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer, clientX: r.left + 10, clientY }));
      fire(src, "dragstart", src.getBoundingClientRect().top + 2);
      await pause();
      fire(dst, "dragover", y);
      await pause();
      fire(dst, "drop", y);
      await pause();
      fire(src, "dragend", y);
    },
    [from, to, half],
  );
}
const row = (id) => `.channel-row[data-channel-id="${id}"]`;
const header = (id) => `[data-category-id="${id}"]`;

describe("server page", () => {
  it("a channel's thread list address shows the server page with that channel open", async (t) => {
    const { page } = await opened(t, "/servers/s_hq/channels/c_hq_general/threads");
    await page.waitForSelector('.channel-row-selected[data-channel-id="c_hq_general"]');
    await page.waitForSelector('.channel-view[data-channel-id="c_hq_general"]');
    assert.equal(await pathOf(page), "/servers/s_hq/channels/c_hq_general/threads");
  });

  it("opens the resolved channel once; back at the server's address nothing redirects again", async (t) => {
    const { page, errors } = await opened(t, "/servers/s_hq");
    await until("the default channel's route", async () => (await pathOf(page)) === "/servers/s_hq/channels/c_hq_general");
    await page.waitForSelector('.channel-row-selected[data-channel-id="c_hq_general"]');
    await navigateInPage(page, "/servers/s_hq");
    await page.getByText("Welcome to Demo HQ!").waitFor();
    // Room for a redirect that should not come.
    await nothingWithin(300);
    assert.equal(await pathOf(page), "/servers/s_hq");
    assert.equal(await page.locator(".channel-row-selected").count(), 0);
    assert.deepEqual(errors, []);
  });

  it("another's private server says there is no access and goes to the dashboard", async (t) => {
    const { page } = await opened(t, "/servers/s_plaza");
    await toastShown(page, "You do not have access to this server");
    await until("the dashboard", async () => (await pathOf(page)) === "/dashboard");
  });

  it("a channel drop sends the new place and the row moves only on the echo", async (t) => {
    const { page } = await opened(t, "/servers/s_hq/channels/c_hq_general");
    await page.waitForSelector('.channel-row[data-channel-id="c_hq_archive"]');
    const before = await rowsOf(page, "k_hq_text");
    assert.deepEqual(before.slice(0, 3), ["c_hq_general", "c_hq_games", "c_hq_staff"]);
    // The platform agrees but sends nothing, so only the echo below may move the row.
    await control("/scenario", { route: "/api/servers/s_hq/channels/reorder", method: "PUT", status: 200, body: { success: true } });
    await drag(page, row("c_hq_general"), row("c_hq_games"), "lower");
    await toastShown(page, '"general" moved within category');
    const [sent] = await requestsTo("/api/servers/s_hq/channels/reorder");
    assert.deepEqual(sent.body, { channelId: "c_hq_general", newCategoryId: "k_hq_text", newPosition: 2 });
    assert.deepEqual(await rowsOf(page, "k_hq_text"), before);

    await control("/gateway/emit", { to: "u_demo", event: "CHANNEL_REORDER", payload: { serverId: "s_hq", id: "c_hq_staff", position: 3, categoryId: "k_hq_text" } });
    await control("/gateway/emit", { to: "u_demo", event: "CHANNEL_REORDER", payload: { serverId: "s_hq", id: "c_hq_general", position: 2, categoryId: "k_hq_text" } });
    await until("the row at its new place", async () => (await rowsOf(page, "k_hq_text")).slice(0, 3).join() === "c_hq_games,c_hq_general,c_hq_staff");
  });

  it("a drop before the first channel sends 0, and a drop on another category's header moves it there first", async (t) => {
    const { page } = await opened(t, "/servers/s_hq/channels/c_hq_general");
    await page.waitForSelector('.channel-row[data-channel-id="c_hq_lounge"]');
    await drag(page, row("c_hq_games"), row("c_hq_general"), "upper");
    await toastShown(page, '"games" moved within category');
    await until("the first echo", async () => (await rowsOf(page, "k_hq_text"))[0] === "c_hq_games");
    await drag(page, row("c_hq_staff"), header("k_hq_voice"), "upper");
    await toastShown(page, '"staff" moved to category');
    const bodies = (await requestsTo("/api/servers/s_hq/channels/reorder")).map((r) => r.body);
    assert.deepEqual(bodies, [
      { channelId: "c_hq_games", newCategoryId: "k_hq_text", newPosition: 0 },
      { channelId: "c_hq_staff", newCategoryId: "k_hq_voice", newPosition: 0 },
    ]);
    await until("the platform's echoes moving both rows", async () => (await rowsOf(page, "k_hq_voice"))[0] === "c_hq_staff" && (await rowsOf(page, "k_hq_text"))[0] === "c_hq_games");
  });

  it("a category the platform refuses with 500 disappears again", async (t) => {
    const { page } = await opened(t, "/servers/s_hq/channels/c_hq_general");
    await control("/scenario", { route: "/api/servers/s_hq/categories", method: "POST", status: 500, body: { message: "storage is down" }, delayMs: 700 });
    await page.getByRole("button", { name: "Create Category" }).click();
    await page.getByPlaceholder("Text channels").fill("Raids");
    await page.locator(".modal-footer").getByRole("button", { name: "Create Category" }).click();
    await page.locator(".channel-category-name", { hasText: "Raids" }).waitFor();
    await toastShown(page, "Failed to create category:");
    await page.locator(".channel-category-name", { hasText: "Raids" }).waitFor({ state: "detached" });
    const [sent] = await requestsTo("/api/servers/s_hq/categories");
    assert.equal(sent.body.name, "Raids");
    assert.equal(sent.body.position, 0);
    assert.match(sent.body.nonce, /^\d+_[0-9a-z]{9}$/);
  });

  it("a collapsed category keeps showing its open channel; old default colours draw plainly", async (t) => {
    const { page } = await opened(t, "/servers/s_hq/channels/c_hq_games");
    await page.waitForSelector('.channel-row-selected[data-channel-id="c_hq_games"]');
    const colour = (id) => page.locator(`[data-category-id="${id}"] .channel-category-toggle`).evaluate((el) => el.style.color);
    assert.equal(await colour("k_hq_text"), "");
    assert.equal(await colour("k_hq_voice"), "var(--role-admin)");
    await page.locator('[data-category-id="k_hq_text"] .channel-category-toggle').click();
    assert.deepEqual(await rowsOf(page, "k_hq_text"), ["c_hq_games"]);
    await page.locator('.channel-row[data-channel-id="c_hq_lounge"]').waitFor();
    await page.locator('[data-category-id="k_hq_text"] .channel-category-toggle').click();
    assert.ok((await rowsOf(page, "k_hq_text")).length > 5);
  });
});
