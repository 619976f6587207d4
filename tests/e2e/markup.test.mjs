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
    await waitFor(() => run.wd.inPage(() => !!document.querySelector('.markup-codeblock .hljs span') && !!document.querySelector('.markup-math .katex')), {
      timeoutMs: 20_000,
      what: 'highlighting and typesetting',
    });
    await waitFor(() => run.wd.inPage(() => document.fonts.status === 'loaded' && document.fonts.check('16px KaTeX_Main')), {
      timeoutMs: 20_000,
      what: 'the maths fonts',
    });
    const seen = await run.wd.inPage(() => ({
      resources: performance.getEntriesByType('resource').map((e) => e.name),
      origin: location.origin,
      protocol: location.protocol,
      katexFont: [...document.fonts].some((f) => f.family.replace(/"/g, '') === 'KaTeX_Main' && f.status === 'loaded'),
      mathColour: getComputedStyle(document.querySelector('.markup-math .katex')).fontFamily,
    }));
    const outside = seen.resources.filter((u) => !u.startsWith(`${seen.protocol}//localhost/`) && !/^https?:\/\/127\.0\.0\.1(:\d+)?\//.test(u));
    assert.deepEqual(outside, []);
    assert.ok(seen.resources.some((u) => /\/assets\/KaTeX_[A-Za-z]+-Regular-[^/]+\.woff2$/.test(u)), 'a maths font came from the asset set');
    assert.ok(seen.resources.some((u) => /\/assets\/typesetter-[^/]+\.css$/.test(u)), "the typesetter's style sheet came from the asset set");
    assert.equal(seen.katexFont, true);
    assert.match(seen.mathColour, /KaTeX/);
  });

  it("opens an outside link through the desktop opener after 'Leaving Corvel'", async () => {
    assert.equal(await run.wd.inPage(() => {
      const link = [...document.querySelectorAll('[data-message-id="mk_010"] a')].find((a) => a.textContent === 'the docs');
      if (!link) return false;
      link.click();
      return true;
    }), true);
    await waitFor(() => run.wd.inPage(() => document.body.innerText.includes('Leaving Corvel')), { what: 'the link dialog' });
    assert.equal(await readText(opened), null, 'nothing opened before the answer');
    await run.wd.inPage(() => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Open link').click());
    const text = await waitFor(async () => (await readText(opened))?.trim() || null, { timeoutMs: 15_000, what: 'the opener to be called' });
    assert.equal(text, 'https://docs.example.com/start');
  });
});
