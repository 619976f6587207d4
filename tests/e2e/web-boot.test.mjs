// The web client booting in the real window: the splash from the first paint, the root
// mounted behind it, and a stored zoom level applied to the web view on the next load.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { DesktopEnv, waitFor } from './lib/env.mjs';
import { corvelBin, launchDriven } from './lib/corvel.mjs';

function splash() {
  const el = document.getElementById('boot-splash');
  return {
    exists: !!el,
    visible: !!window.__corvelSplash && window.__corvelSplash.isVisible() && !!el && getComputedStyle(el).display !== 'none',
    art: !!document.getElementById('boot-splash-art'),
    rootRendered: performance.getEntriesByName('corvel:root-render').length > 0,
    view: document.querySelector('#root .app-root')?.dataset.view ?? null,
  };
}

const pageWidth = () => window.innerWidth;

describe('web client boot in the main window', { timeout: 180_000 }, () => {
  let desk;
  let run;

  before(
    async () => {
      desk = await DesktopEnv.create({ name: 'web-boot' });
      run = await launchDriven(desk, corvelBin());
      await run.waitLoaded();
    },
    { timeout: 90_000 },
  );

  after(async () => {
    await run?.close();
    await desk?.teardown();
  });

  it('shows the splash, mounts the root behind it, then hides the splash', async () => {
    // The splash stays at least 1350 ms after its introduction began, well past the load.
    const first = await run.wd.inPage(splash);
    assert.equal(first.exists, true);
    assert.equal(first.visible, true, 'the splash is up when the page has loaded');

    const mounted = await waitFor(async () => {
      const s = await run.wd.inPage(splash);
      return s.rootRendered && s.view !== null && s;
    }, { timeoutMs: 20_000, what: 'the root to render' });
    assert.ok(['loading', 'signed-out'].includes(mounted.view), `view ${mounted.view}`);

    const gone = await waitFor(async () => {
      const s = await run.wd.inPage(splash);
      return !s.visible && s;
    }, { timeoutMs: 10_000, what: 'the splash to go' });
    assert.equal(gone.art, false, 'the drawing is removed with the splash');
  });

  it('applies a stored zoom of 1.25 to the web view on the next load', async () => {
    const before = await run.wd.inPage(pageWidth);
    assert.equal(before, 1280);
    await run.wd.inPage(() => {
      localStorage.setItem('corvel_zoom_v1', '1.25');
      window.__beforeReload = true;
      location.reload();
    });
    await waitFor(
      async () => (await run.wd.inPage(() => !window.__beforeReload && document.readyState === 'complete').catch(() => false)),
      { timeoutMs: 30_000, intervalMs: 100, what: 'the reload' },
    );
    // Page zoom shrinks the layout viewport: 1280 device pixels are 1024 CSS pixels at 125 %.
    const width = await waitFor(async () => {
      const w = await run.wd.inPage(pageWidth);
      return w !== 1280 && w;
    }, { timeoutMs: 10_000, what: 'the zoom to apply' });
    assert.ok(Math.abs(width - 1024) <= 1, `innerWidth ${width}`);
    assert.equal(await run.wd.inPage(() => localStorage.getItem('corvel_zoom_v1')), '1.25');
  });
});
