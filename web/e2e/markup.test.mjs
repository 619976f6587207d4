// Message text in Chromium against the test platform: the hostile inputs of the unsafe
// channel draw as harmless content within their limits, and the showcase's links, code and
// maths behave as a user meets them.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { control, pauseClock, setUpRig, until } from "./harness.mjs";

const rig = setUpRig({ platform: true });
const DEMO = ["demo@corvel.test", "corvel-demo-2026", ""];

async function openChannel(t, channelId, opts) {
  await control("/reset", {});
  const opened = await rig.open(t, opts);
  const { page } = opened;
  await page.goto(rig.origin);
  await page.waitForFunction(() => window.__corvelTest?.session && !window.__corvelTest.session.state().isLoading);
  assert.equal(await page.evaluate((a) => window.__corvelTest.session.login(...a), DEMO), true);
  await showChannel(page, channelId);
  return opened;
}

/** Goes to the test page of a channel once the signed-in page has settled on its first route. */
async function showChannel(page, channelId) {
  await page.waitForFunction(() => window.__corvelTest.markup && document.querySelector("#root .app-root")?.dataset.view === "signed-in");
  await until("the test page", async () => {
    await page.evaluate((id) => location.pathname.startsWith("/__test/") || window.__corvelTest.markup.navigate(`/__test/messages/${id}`), channelId);
    return page.evaluate(() => !!document.querySelector(".test-message-page"));
  }, 20_000);
  await page.waitForSelector('.test-message-page[data-ready="true"] .test-message', { timeout: 20_000 });
}

/** The drawn message with the given id. */
const message = (page, id) => page.locator(`[data-message-id="${id}"]`);

describe("unsafe message text", () => {
  it("draws every hostile input without running script or keeping a script address", async (t) => {
    const { page, errors } = await openChannel(t, "c_hq_unsafe");
    await until("every message drawn", async () => (await page.locator(".test-message").count()) === 34);
    // Give the typesetter time to load and typeset.
    await page.waitForSelector(".markup-math, code.markup-code", { timeout: 10_000 });
    await page.waitForFunction(() => document.querySelectorAll(".markup-math-loading").length === 0);
    const report = await page.evaluate(() => {
      const all = [...document.querySelectorAll(".test-message-page *")];
      return {
        pwned: window.__corvelPwned ?? null,
        scripts: document.querySelectorAll(".test-message-page script, .test-message-page iframe, .test-message-page img").length,
        scriptAddresses: all.filter((e) => [...e.attributes].some((a) => /^\s*(javascript|vbscript|data):/i.test(a.value) && /href|src|action/i.test(a.name))).length,
        handlers: all.filter((e) => [...e.attributes].some((a) => /^on/i.test(a.name))).length,
        links: [...document.querySelectorAll(".test-message-page a")].map((a) => a.getAttribute("href")),
      };
    });
    assert.equal(report.pwned, null);
    assert.equal(report.scripts, 0);
    assert.equal(report.scriptAddresses, 0);
    assert.equal(report.handlers, 0);
    // Only the footnote references and back links remain as links.
    assert.ok(report.links.every((h) => h.startsWith("#")), report.links.join(" "));
    assert.deepEqual(errors, []);
  });

  it("shows written HTML and blocked links and images as text", async (t) => {
    const { page } = await openChannel(t, "c_hq_unsafe");
    const text = (id) => message(page, id).innerText();
    assert.match(await text("us_000"), /<img src=x onerror=/);
    assert.match(await text("us_001"), /<script>window\.__corvelPwned=1<\/script>/);
    assert.match(await text("us_002"), /<iframe src=/);
    for (const id of ["us_003", "us_004", "us_005", "us_007", "us_008", "us_009"]) assert.equal((await text(id)).trim(), "x", id);
    assert.match(await text("us_006"), /javascript:window\.__corvelPwned=1/);
    assert.equal((await text("us_010")).trim(), "[Image: a]");
    assert.equal((await text("us_011")).trim(), "[Image: a]");
    assert.equal((await text("us_012")).trim(), "[Image: blocked]");
    const code = message(page, "us_017").locator(".markup-codeblock code");
    assert.equal((await code.innerText()).trim(), "</code><script>window.__corvelPwned=1</script>");
  });

  it("keeps maths within its limits: no links, no loads, bounded sizes and expansion", async (t) => {
    const { page } = await openChannel(t, "c_hq_unsafe");
    await page.waitForFunction(() => document.querySelectorAll(".markup-math-loading").length === 0, null, { timeout: 10_000 });
    for (const id of ["us_013", "us_014"]) {
      assert.equal(await message(page, id).locator("a, img, [href], [src]").count(), 0, id);
    }
    // The expansion limit stops the self-expanding macro: the typesetter gives up and the source shows as code.
    assert.equal((await message(page, "us_015").locator("code.markup-code, .katex-error").count()) >= 1, true);
    assert.equal(await message(page, "us_015").locator(".katex-html").count(), 0);
    const box = await message(page, "us_016").locator(".markup-math").boundingBox();
    assert.ok(box && box.height < 400 && box.width < 1280, JSON.stringify(box));
  });

  it("typesets off the page's thread: costly formulas show as written while frames keep coming", async (t) => {
    const { page } = await openChannel(t, "c_hq_unsafe");
    // The longest gap between frames while the costly formulas are typeset.
    await page.evaluate(() => {
      window.__gap = 0;
      let last = performance.now();
      const tick = (now) => {
        window.__gap = Math.max(window.__gap, now - last);
        last = now;
        if (!window.__stopFrames) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    for (const id of ["us_032", "us_033"]) {
      await message(page, id).locator(".markup-math-source").waitFor({ timeout: 20_000 });
      assert.equal(await message(page, id).locator(".katex").count(), 0, id);
    }
    assert.match(await message(page, "us_032").locator(".markup-math-source").innerText(), /^\$\\def\\a#1\{#1#1\}/);
    const gap = await page.evaluate(() => ((window.__stopFrames = true), window.__gap));
    // Typeset here they held the page for seconds; a busy machine still draws many frames a second.
    assert.ok(gap < 1_000, `longest frame gap ${gap} ms`);
  });

  it("keeps frames coming while a channel of long texts is parsed and drawn", async (t) => {
    // From a quiet channel, so that leaving it costs next to nothing.
    const { page } = await openChannel(t, "c_hq_games");
    // The longest gap between frames from before the long texts are opened until all are drawn,
    // and every message seen waiting for its tree: one drawn as written first was not parsed on
    // the page. The observer runs before any reply from the worker can arrive.
    await page.evaluate(() => {
      window.__gap = 0;
      window.__pending = new Set();
      let last = performance.now();
      window.__gaps = [];
      const tick = (now) => {
        window.__gap = Math.max(window.__gap, now - last);
        // What was drawn by the end of each long frame, to tell the page switch from a tree's draw.
        if (now - last > 30) window.__gaps.push({ ms: Math.round(now - last), pending: document.querySelectorAll(".markup--pending").length, cells: document.querySelectorAll("td").length });
        last = now;
        if (!window.__stopFrames) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
      window.__seen = new MutationObserver(() => {
        for (const el of document.querySelectorAll(".markup--pending")) window.__pending.add(el.closest("[data-message-id]")?.dataset.messageId);
      });
      window.__seen.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ["class"] });
    });
    await page.evaluate(() => window.__corvelTest.markup.navigate("/__test/messages/c_hq_long_texts"));
    await message(page, "lt_005").locator("strong").waitFor({ timeout: 20_000 });
    await page.waitForFunction(() => !document.querySelector(".markup--pending"), null, { timeout: 20_000 });
    const gap = await page.evaluate(() => ((window.__stopFrames = true), window.__seen.disconnect(), window.__gap));
    // The table comes from the worker, drawn within its element budget.
    const cells = await message(page, "lt_000").locator("td").count();
    assert.ok(cells > 100, `${cells} cells`);
    assert.equal(await message(page, "lt_000").locator(".markup.markup--plain").count(), 0);
    // Too costly to parse (2,000 footnote references in one paragraph, runs of `_a`, `*_`, `[`): as written, whole.
    for (const [id, unit] of [["lt_001", "n[^0] n[^1] "], ["lt_002", "_a"], ["lt_003", "*_"], ["lt_004", "["]]) {
      const shown = await message(page, id).locator(".markup.markup--plain").innerText();
      assert.equal(shown.slice(0, 12), unit.repeat(12).slice(0, 12), id);
    }
    // Every long text waited for the worker; the short one was drawn at once.
    assert.deepEqual([...(await page.evaluate(() => [...window.__pending]))].sort(), ["lt_000", "lt_001", "lt_002", "lt_003", "lt_004"]);
    const gaps = await page.evaluate(() => window.__gaps);
    // Parsed on the page these texts held the page for a quarter of a second and more on a quiet
    // machine; what is left is the page switch and the table's slices (its frame times are the
    // markup benchmark's), which a busy machine stretches but never to a second.
    assert.ok(gap < 1_000, `longest frame gap ${gap} ms ${JSON.stringify(gaps)}`);
  });

  it("keeps a formula's drawing inside its own bounded box", async (t) => {
    const { page } = await openChannel(t, "c_hq_unsafe");
    await message(page, "us_030").locator(".markup-math .katex").first().waitFor();
    await message(page, "us_031").locator(".markup-math .katex").first().waitFor();
    const boxes = await page.evaluate(() =>
      ["us_030", "us_031"].map((id) => {
        const row = document.querySelector(`[data-message-id="${id}"]`);
        const r = row.getBoundingClientRect();
        // What would paint outside the row: a part of a formula whose box leaves the row's,
        // unless a formula's own box clips it.
        const escaping = [...row.querySelectorAll(".katex *")].filter((e) => {
          const b = e.getBoundingClientRect();
          if (!b.width || !b.height) return false;
          const clip = e.closest(".markup-math").getBoundingClientRect();
          const shown = { top: Math.max(b.top, clip.top), bottom: Math.min(b.bottom, clip.bottom) };
          return shown.bottom > shown.top && (shown.top < r.top - 1 || shown.bottom > r.bottom + 1);
        }).length;
        return { id, height: r.height, escaping, overflow: [...row.querySelectorAll(".markup-math")].map((m) => getComputedStyle(m).overflowY) };
      }),
    );
    for (const b of boxes) {
      assert.ok(b.height < 700, JSON.stringify(b));
      assert.equal(b.escaping, 0, JSON.stringify(b));
      assert.ok(b.overflow.every((o) => o === "clip" || o === "auto"), JSON.stringify(b));
    }
  });

  it("cuts, flattens and survives the oversized inputs", async (t) => {
    const { page } = await openChannel(t, "c_hq_unsafe");
    // Long and deep texts come from the parse worker and are drawn a slice per frame.
    await page.waitForFunction(() => !document.querySelector(".markup--pending, [data-drawing]"), null, { timeout: 20_000 });
    const long = await message(page, "us_018").innerText();
    assert.equal(long.trim().length, 40_001);
    assert.ok(long.trim().endsWith("x…"));
    assert.equal(await message(page, "us_019").locator("blockquote").count(), 4);
    assert.ok((await message(page, "us_020").locator("ul").count()) >= 100, "the 400-level list is drawn as lists");
    // Too deep for the parser: shown as written.
    assert.equal(await message(page, "us_021").locator(".markup--plain").count(), 1);
    for (const [id, unit] of [["us_022", "||"], ["us_023", "*_"], ["us_024", "["], ["us_025", "<@"], ["us_026", "$"]]) {
      const drawn = (await message(page, id).textContent()).replace(/\s/g, "");
      assert.ok(drawn.length > 1000, `${unit} drew ${drawn.length} characters`);
    }
    assert.equal((await message(page, "us_027").innerText()).trim(), "Invalid Date");
  });

  it("keeps each message's footnote references in that message", async (t) => {
    const { page } = await openChannel(t, "c_hq_unsafe");
    for (const id of ["us_028", "us_029"]) {
      const href = await message(page, id).locator(".markup-footnote-ref a").getAttribute("href");
      const target = await page.evaluate((h) => document.getElementById(h.slice(1))?.closest("[data-message-id]")?.getAttribute("data-message-id"), href);
      assert.equal(target, id);
    }
    // Notes drawn under the messages that hold them only, each with its own text.
    const sections = await page.evaluate(() =>
      [...document.querySelectorAll(".markup-footnotes")].map((s) => [s.closest("[data-message-id]")?.getAttribute("data-message-id"), s.innerText.replace("↩", "").trim()]),
    );
    assert.deepEqual(sections, [
      ["us_028", "Footnote of the first message."],
      ["us_029", "Footnote of the second message."],
    ]);
  });
});

describe("showcase", () => {
  it("asks before an untrusted link leaves, and opens it without opener after 'Open link'", async (t) => {
    const { page } = await openChannel(t, "c_hq_markup_showcase");
    await page.evaluate(() => {
      window.__opened = [];
      window.open = (...a) => (window.__opened.push(a), null);
    });
    await message(page, "mk_010").getByText("the docs").click();
    const dialog = page.getByText("Leaving Corvel");
    await dialog.waitFor();
    assert.equal(await page.evaluate(() => window.__opened.length), 0);
    await page.getByRole("button", { name: "Open link" }).click();
    const opened = await page.evaluate(() => window.__opened);
    assert.deepEqual(opened, [["https://docs.example.com/start", "_blank", "noopener,noreferrer"]]);
  });

  it("makes bare web addresses links in the link colour that leave as other links do", async (t) => {
    const { page } = await openChannel(t, "c_hq_markup_showcase");
    await page.evaluate(() => {
      window.__opened = [];
      window.open = (...a) => (window.__opened.push(a), null);
    });
    const links = message(page, "mk_010").locator("a.markup-link");
    const bare = message(page, "mk_010").locator("a", { hasText: "https://example.com/bare?x=1" });
    assert.equal(await bare.getAttribute("href"), "https://example.com/bare?x=1");
    assert.equal(await message(page, "mk_010").locator("a", { hasText: "www.example.net" }).getAttribute("href"), "http://www.example.net/");
    const colours = await page.evaluate(() => {
      const m = document.querySelector('[data-message-id="mk_010"] .markup');
      const link = [...m.querySelectorAll("a")].find((a) => a.textContent === "https://example.com/bare?x=1");
      const probe = document.createElement("span");
      probe.style.color = "var(--text-link)";
      m.append(probe);
      const out = { link: getComputedStyle(link).color, linkColour: getComputedStyle(probe).color, body: getComputedStyle(m).color };
      probe.remove();
      return out;
    });
    assert.equal(colours.link, colours.linkColour);
    assert.notEqual(colours.link, colours.body);
    assert.ok((await links.count()) >= 4);
    await bare.click();
    await page.getByText("Leaving Corvel").waitFor();
    assert.equal(await page.evaluate(() => window.__opened.length), 0);
    await page.getByRole("button", { name: "Open link" }).click();
    assert.deepEqual(await page.evaluate(() => window.__opened), [["https://example.com/bare?x=1", "_blank", "noopener,noreferrer"]]);
  });

  it("copies a code block and says so for two seconds", async (t) => {
    const { page, context } = await openChannel(t, "c_hq_markup_showcase");
    await context.grantPermissions(["clipboard-read", "clipboard-write"]);
    const block = message(page, "mk_017").locator(".markup-codeblock");
    await block.locator(".hljs").waitFor();
    const button = block.getByRole("button", { name: "Copy" });
    await page.clock.install();
    await pauseClock(page);
    await button.click();
    await block.getByRole("button", { name: "Copied" }).waitFor();
    assert.match(await page.evaluate(() => navigator.clipboard.readText()), /function greet\(name\)/);
    await page.clock.runFor(1_900);
    assert.equal(await block.getByRole("button", { name: "Copied" }).count(), 1);
    await page.clock.runFor(200);
    await block.getByRole("button", { name: "Copy" }).waitFor();
  });

  it("shows maths as its source until the typesetter has drawn it", async (t) => {
    let release;
    const held = new Promise((r) => (release = r));
    const { page, context } = await (async () => {
      const o = await rig.open(t);
      return o;
    })();
    // The typesetter's chunk is held back until the source has been seen.
    await context.route(/\/assets\/typesetter-[^/]+\.js$/, async (route) => {
      await held;
      await route.continue();
    });
    await page.goto(rig.origin);
    await page.waitForFunction(() => window.__corvelTest?.session && !window.__corvelTest.session.state().isLoading);
    await control("/reset", {});
    assert.equal(await page.evaluate((a) => window.__corvelTest.session.login(...a), DEMO), true);
    await showChannel(page, "c_hq_markup_showcase");
    const maths = message(page, "mk_021");
    await maths.locator(".markup-math-loading").first().waitFor();
    assert.equal(await maths.locator(".markup-math-loading").first().innerText(), "$e^{i\\pi} + 1 = 0$");
    release();
    await maths.locator(".markup-math .katex").first().waitFor();
    assert.equal(await maths.locator(".markup-math-loading").count(), 0);
    assert.equal(await maths.locator(".markup-math--display .katex-display").count(), 1);
  });
});
