// The settings screen in the real program: the desktop switches reach the host's files,
// the overlay corner places the overlay window, and a tray that cannot be made.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { DesktopEnv, sleep, waitFor } from './lib/env.mjs';
import { corvelBin, launchDriven } from './lib/corvel.mjs';
import { readText, settingsFile } from './lib/desktop.mjs';
import { startPlatform } from './lib/platform.mjs';
import * as x from './lib/x11.mjs';
import { signInThroughPage, splashGone } from './lib/page.mjs';
import { DEMO } from '../platform/fixtures/world.mjs';

/** Page code: a client-side navigation, as a link inside the app makes. */
function goTo(path) {
  history.pushState(null, '', path);
  dispatchEvent(new PopStateEvent('popstate'));
  return true;
}

/** Page code: the switch's state, or null while it is not drawn. */
const switchState = (label) => {
  const el = document.querySelector(`[role=switch][aria-label="${label}"]`);
  return el ? { on: el.getAttribute('aria-checked') === 'true', disabled: el.disabled } : null;
};

const press = (selector) => {
  const el = document.querySelector(selector);
  if (!el) return false;
  el.click();
  return true;
};

const TRAY_REASON = "No system tray was found, so the window can't be hidden to it.";

/** Page code: the notice in the settings row of the switch, or null. */
const rowNotice = (label) => {
  const n = document.querySelector(`[role=switch][aria-label="${label}"]`)?.closest('.settings-row')?.querySelector('.settings-notice');
  return n ? { role: n.getAttribute('role'), text: n.textContent } : null;
};

const fileOf = (close, minimized) => `{\n  "close_to_tray": ${close},\n  "start_minimized": ${minimized}\n}`;

describe('settings in the real program (one run)', { timeout: 300_000 }, () => {
  let platform, desk, run;

  const page = (fn, ...args) => run.wd.inPage(fn, ...args);
  const sw = (label) => page(switchState, label);
  const flip = async (label) => assert.ok(await page(press, `[role=switch][aria-label="${label}"]`), `switch ${label}`);
  const untilSwitch = (label, on) =>
    waitFor(async () => (await sw(label))?.on === on && !(await sw(label)).disabled, { timeoutMs: 10_000, what: `"${label}" ${on ? 'on' : 'off'}` });

  async function openTab(id) {
    await page(goTo, '/dashboard');
    await page(goTo, `/settings?tab=${id}`);
    await waitFor(() => page((t) => !!document.querySelector(`.settings-pane-body [data-settings-tab="${t}"]`), id), { timeoutMs: 20_000, what: `the ${id} tab` });
  }

  before(
    async () => {
      platform = await startPlatform();
      desk = await DesktopEnv.create({ name: 'settings' });
      run = await launchDriven(desk, corvelBin());
      await run.waitLoaded();
      await signInThroughPage(run, DEMO);
      await splashGone(run);
    },
    { timeout: 120_000 },
  );

  after(async () => {
    await run?.close().catch(() => {});
    await desk?.teardown();
    await platform?.stop();
  });

  it('"Start Minimized" rewrites desktop_settings.json both ways', async () => {
    await openTab('desktop');
    await untilSwitch('Start Minimized', false);
    await flip('Start Minimized');
    await untilSwitch('Start Minimized', true);
    assert.equal(await readText(settingsFile(desk)), fileOf(false, true));
    await flip('Start Minimized');
    await untilSwitch('Start Minimized', false);
    assert.equal(await readText(settingsFile(desk)), fileOf(false, false));
  });

  it('"Launch on Startup" writes and removes the autostart entry', async () => {
    const entry = join(desk.dirs.config, 'autostart', 'corvel.desktop');
    await openTab('desktop');
    await untilSwitch('Launch on Startup', false);
    await flip('Launch on Startup');
    await untilSwitch('Launch on Startup', true);
    const text = await readText(entry);
    assert.ok(text?.startsWith('[Desktop Entry]\n'), String(text));
    await flip('Launch on Startup');
    await untilSwitch('Launch on Startup', false);
    assert.equal(existsSync(entry), false);
    // A fresh opening asks the host again.
    await openTab('desktop');
    await untilSwitch('Launch on Startup', false);
  });

  it('"Bottom Left" shows the overlay window at 20,760 on 1920 x 1080', async () => {
    await openTab('overlay');
    assert.ok(await page(press, '[role=radio][data-corner="bottom-left"]'));
    const id = await waitFor(async () => (await x.windowsOf(desk, run.pid, 'Corvel Overlay'))[0], { timeoutMs: 10_000, what: 'the overlay window' });
    const g = await waitFor(
      async () => {
        const now = await x.geometry(desk, id);
        return now.mapState === 'IsViewable' && now.x === 20 && now.y === 760 && now;
      },
      { timeoutMs: 10_000, what: 'the overlay at 20,760' },
    ).catch(async (e) => {
      e.message += ` (now ${JSON.stringify(await x.geometry(desk, id))})`;
      throw e;
    });
    assert.deepEqual([g.width, g.height], [400, 300]);
    assert.ok((await run.stdout()).includes("[Overlay] Positioning 'bottom-left': area=(0,0)\u2192(1920,1080) overlay=400x300 margin=20\n"));
    assert.equal(await page(() => localStorage.getItem('corvel-overlay-position')), 'bottom-left');
  });

  it('with no tray, close-to-tray stays off though stored on; reopening Settings shows it on', async () => {
    await openTab('desktop');
    await untilSwitch('Close Button Minimizes to Tray', false);
    await flip('Close Button Minimizes to Tray');
    await waitFor(async () => (await run.stderr()).includes('[Desktop] Failed to create tray icon on enable: '), { what: 'the tray failure' });
    // The switch must stay off: a short real wait, since the refusal changes nothing to wait for.
    await sleep(300);
    assert.deepEqual(await sw('Close Button Minimizes to Tray'), { on: false, disabled: false });
    assert.equal(await readText(settingsFile(desk)), fileOf(true, false));
    const notice = await waitFor(() => page(rowNotice, 'Close Button Minimizes to Tray'), { what: 'the reason under the switch' });
    assert.deepEqual(notice, { role: 'alert', text: TRAY_REASON });
    await openTab('desktop');
    await untilSwitch('Close Button Minimizes to Tray', true);
    assert.equal(await page(rowNotice, 'Close Button Minimizes to Tray'), null, 'a new opening starts without the reason');
  });
});
