// The real program keeps a chosen palette: picked on the themes tab, shown by WebKit, and
// still shown after the window is closed and the program started again.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { DesktopEnv, waitFor } from './lib/env.mjs';
import { closeAndRestart, corvelBin, launchDriven } from './lib/corvel.mjs';
import { startPlatform } from './lib/platform.mjs';
import { DEMO } from '../platform/fixtures/world.mjs';
import { rootView as view, signInThroughPage } from './lib/page.mjs';

const look = () => ({
  theme: document.documentElement.getAttribute('data-theme'),
  chat: getComputedStyle(document.documentElement).getPropertyValue('--bg-chat').trim(),
  body: getComputedStyle(document.body).backgroundColor,
});


function pick(label) {
  const button = [...document.querySelectorAll('.palette-option')].find((b) => b.textContent.trim() === label);
  if (!button) return false;
  button.click();
  return true;
}

describe('a palette in the real program', { timeout: 240_000 }, () => {
  let desk;
  let platform;
  const seen = {};

  before(
    async () => {
      platform = await startPlatform();
      desk = await DesktopEnv.create({ name: 'themes' });
      const first = await launchDriven(desk, corvelBin());
      try {
        await first.waitLoaded();
        await signInThroughPage(first, DEMO);
        await first.wd.navigate('app://localhost/settings?tab=themes');
        await waitFor(() => first.wd.inPage(pick, 'Nord'), { timeoutMs: 20_000, what: 'the palette picker' });
        seen.picked = await waitFor(async () => {
          const l = await first.wd.inPage(look);
          return l.theme === 'nord' && l;
        }, { what: 'the Nord palette' });
      } catch (e) {
        await first.close();
        throw e;
      }
      const second = await closeAndRestart(desk, first);
      try {
        await waitFor(async () => (await second.wd.inPage(view)) === 'signed-in', { timeoutMs: 20_000, what: 'the session restore' });
        seen.restarted = await second.wd.inPage(look);
      } finally {
        await second.close();
      }
    },
    { timeout: 200_000 },
  );

  after(async () => {
    await desk?.teardown();
    await platform?.stop();
  });

  it('shows Nord once picked, in WebKit', () => {
    assert.deepEqual(seen.picked, { theme: 'nord', chat: '#2e3440', body: 'rgb(46, 52, 64)' });
  });

  it('shows Nord again after a restart', () => {
    assert.deepEqual(seen.restarted, { theme: 'nord', chat: '#2e3440', body: 'rgb(46, 52, 64)' });
  });
});
