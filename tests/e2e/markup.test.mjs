// Message text in the real window: code and maths draw from the program's own asset set
// with nothing fetched from outside, and an outside link leaves through the desktop opener
// only after the link check.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { DesktopEnv, waitFor } from './lib/env.mjs';
import { corvelBin, launchDriven } from './lib/corvel.mjs';
import { startPlatform } from './lib/platform.mjs';
import { readText, stubOpener } from './lib/desktop.mjs';
import { signInThroughPage } from './lib/page.mjs';
import { DEMO } from '../platform/fixtures/world.mjs';

describe('message text in the real window', { timeout: 300_000 }, () => {
  let platform;
  let desk;
  let run;
  let opened;

  before(async () => {
    platform = await startPlatform();
    desk = await DesktopEnv.create({ name: 'markup' });
    const opener = await stubOpener(desk);
    opened = opener.opened;
    run = await launchDriven(desk, corvelBin(), { env: opener.env });
    await run.waitLoaded();
    await signInThroughPage(run, DEMO);
    await waitFor(() => run.wd.inPage(() => !!window.__corvelTest?.markup), { timeoutMs: 20_000, what: 'the markup test hook' });
    await run.wd.inPage(() => window.__corvelTest.markup.navigate('/__test/messages/c_hq_markup_showcase'));
    await waitFor(() => run.wd.inPage(() => !!document.querySelector('.test-message-page[data-ready="true"] .test-message')), {
      timeoutMs: 30_000,
      what: 'the showcase channel drawn',
    });
  }, { timeout: 120_000 });

  after(async () => {
    await run?.close();
    await desk?.teardown();
    await platform?.stop();
  });

  it('draws highlighted code and typeset maths with styles and fonts from the asset set only', async () => {
    // Long texts are parsed and formulas typeset one after another off the page's thread: all of them, then.
    await waitFor(() => run.wd.inPage(() => !!document.querySelector('.markup-codeblock .hljs span') && !!document.querySelector('.markup-math .katex') && !document.querySelector('.markup-math-loading, .markup--pending, [data-drawing]')), {
      timeoutMs: 20_000,
      what: 'highlighting and typesetting',
    });
    await waitFor(() => run.wd.inPage(() => document.fonts.status === 'loaded' && document.fonts.check('16px KaTeX_Main')), {
      timeoutMs: 20_000,
      what: 'the maths fonts',
    });
    const seen = await run.wd.inPage(() => ({
      resources: performance.getEntriesByType('resource').map((e) => e.name),
      sheets: [...document.styleSheets].map((sh) => sh.href).filter(Boolean),
      fontFaces: [...document.fonts].filter((f) => /KaTeX/.test(f.family) && f.status === 'loaded').map((f) => f.family),
      mathFont: getComputedStyle(document.querySelector('.markup-math .katex')).fontFamily,
      // Formulas are held in their own box; clipping, not hiding, keeps inline ones on the text's baseline.
      mathOverflow: [...document.querySelectorAll('.markup-math')].map((m) => getComputedStyle(m).overflowY),
      blocked: document.querySelectorAll('.markup-math-loading').length,
    }));
    // Requests other than our own scheme's: only the platform's.
    assert.deepEqual(seen.resources.filter((u) => !/^http:\/\/127\.0\.0\.1:\d+\//.test(u)), []);
    assert.ok(seen.sheets.length > 0 && seen.sheets.every((h) => h.startsWith('app://localhost/')), seen.sheets.join(' '));
    assert.ok(seen.sheets.some((h) => /\/assets\/typesetter-[^/]+\.css$/.test(h)), "the typesetter's style sheet");
    assert.ok(seen.fontFaces.includes('KaTeX_Main'), `loaded maths fonts: ${seen.fontFaces.join(', ')}`);
    assert.equal(seen.blocked, 0);
    assert.match(seen.mathFont, /KaTeX/);
    assert.deepEqual(seen.mathOverflow, ['clip', 'auto']);
  });

  /** A real click on the first element the selector finds, as a user's press (the page's popup rules see a gesture). */
  async function click(using, value) {
    const el = await waitFor(() => run.wd.s('POST', '/element', { using, value }).catch(() => null), { what: value });
    const id = Object.values(el)[0];
    // Retried while something still covers it (the page settling after the typesetter's load).
    await waitFor(async () => {
      await run.wd.s('POST', '/execute/sync', { script: 'arguments[0].scrollIntoView({ block: "center" });', args: [el] });
      return run.wd.s('POST', `/element/${id}/click`, {}).then(() => true, (e) => (/intercepted/.test(e.message) ? false : Promise.reject(e)));
    }, { what: `a click on ${value}` });
  }

  it("opens an outside link through the desktop opener after 'Leaving Corvel'", async () => {
    await click('xpath', "//*[@data-message-id='mk_010']//a[normalize-space()='the docs']");
    await waitFor(() => run.wd.inPage(() => document.body.innerText.includes('Leaving Corvel')), { what: 'the link dialog' });
    assert.equal(await readText(opened), null, 'nothing opened before the answer');
    await run.wd.inPage(() => {
      const real = window.open;
      window.__opens = [];
      window.open = (...a) => (window.__opens.push(a), real.apply(window, a));
    });
    await click('xpath', "//button[normalize-space()='Open link']");
    console.log('OPENS', JSON.stringify(await run.wd.inPage(() => window.__opens)));
    const text = await waitFor(async () => (await readText(opened))?.trim() || null, { timeoutMs: 15_000, what: 'the opener to be called' });
    assert.equal(text, 'https://docs.example.com/start');
  });
});
