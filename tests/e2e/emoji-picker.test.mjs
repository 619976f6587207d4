// The expression picker in the real window: the emoji atlases load from the program's own asset
// set, and an emoji picked from the panel lands in the message box.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor } from './lib/env.mjs';
import { openHqChannel, splashGone } from './lib/page.mjs';
import { endSignedInDesktop, signedInDesktop } from './lib/signed-in.mjs';

describe('emoji picker in the real window', { timeout: 300_000 }, () => {
  let platform;
  let desk;
  let run;

  const element = (css) =>
    waitFor(() => run.wd.s('POST', '/element', { using: 'css selector', value: css }).catch(() => null), { timeoutMs: 20_000, what: css });
  const click = async (css) => run.wd.s('POST', `/element/${Object.values(await element(css))[0]}/click`, {});
  const type = async (css, text) => run.wd.s('POST', `/element/${Object.values(await element(css))[0]}/value`, { text });

  before(async () => {
    ({ platform, desk, run } = await signedInDesktop('emoji-picker'));
    await openHqChannel(run, 'c_hq_general');
    await splashGone(run);
  }, { timeout: 120_000 });

  after(() => endSignedInDesktop({ run, desk, platform }));

  it('loads the four atlas images from the asset set at their sizes', async () => {
    await click('button[aria-label="Select emoji"]');
    await element('.expression-picker .emoji-panel__item[data-emoji-key="1f600"] .emoji-sprite');
    const seen = await run.wd.inPage(async () => {
      const sprite = document.querySelector('.emoji-panel__item[data-emoji-key="1f600"] .emoji-sprite');
      const style = getComputedStyle(sprite).backgroundImage;
      const size = (name) =>
        new Promise((resolve) => {
          const img = new Image();
          img.onload = () => resolve(`${img.naturalWidth}x${img.naturalHeight}`);
          img.onerror = () => resolve('failed');
          img.src = new URL(name, location.href).href;
        });
      const names = ['/emoji-atlas.png', '/emoji-atlas@2x.png', '/emoji-atlas-tones.png', '/emoji-atlas-tones@2x.png'];
      return { style, origin: location.origin, sizes: await Promise.all(names.map(size)) };
    });
    assert.match(seen.style, /emoji-atlas/);
    assert.equal(seen.origin, 'app://localhost');
    assert.deepEqual(seen.sizes, ['1408x1376', '2816x2752', '1280x1248', '2560x2496']);
  });

  it('puts a picked emoji into the box', async () => {
    await type('.expression-picker .emoji-panel__search', 'fire');
    await waitFor(() => run.wd.inPage(() => !!document.querySelector('.expression-picker .emoji-panel__item[aria-label=":fire:"]')), {
      timeoutMs: 10_000,
      what: 'the search result',
    });
    await click('.expression-picker .emoji-panel__item[aria-label=":fire:"]');
    const value = await waitFor(() => run.wd.inPage(() => document.querySelector('.chat-input textarea')?.value || null), { timeoutMs: 10_000, what: 'the box filled' });
    assert.equal(value, '🔥');
  });
});
