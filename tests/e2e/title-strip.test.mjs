// The page's own title strip on the real frameless window: its buttons minimise, maximise
// and close through the program, and a press on its free area moves the window.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { SCREEN, waitFor, run as runCmd } from './lib/env.mjs';
import { corvelBin, launchDriven } from './lib/corvel.mjs';
import * as x from './lib/x11.mjs';
import { writeFile, mkdir } from 'node:fs/promises';
import { dirname } from 'node:path';
import { desktopsPerTest, startTray, waitText, readText, windowStateFile } from './lib/desktop.mjs';
import { invokeAll, requestClose } from './lib/page.mjs';

const wmState = async (desk, win) => (await x.props(desk, win, ['_NET_WM_STATE'])).trim();

/** Clicks a strip button the way the page's own handlers see it. */
const press = (run, label) =>
  run.wd.inPage((l) => {
    const b = document.querySelector(`.strip-window-buttons [aria-label="${l}"]`);
    if (!b) return false;
    b.click();
    return true;
  }, label);

async function start(desk) {
  const run = await launchDriven(desk, corvelBin());
  await run.waitLoaded();
  await waitFor(() => run.wd.inPage(() => !!document.querySelector('.title-strip .strip-window-buttons')), {
    timeoutMs: 20_000,
    what: 'the title strip',
  });
  // The boot splash covers the page, strip included, for its minimum time.
  await waitFor(() => run.wd.inPage(() => {
    const el = document.getElementById('boot-splash');
    return !el || el.style.display === 'none';
  }), { timeoutMs: 20_000, what: 'the splash to go' });
  const win = await x.waitForWindow(desk, run.pid);
  return { run, win };
}

const isMaximized = async (desk, win) => /_NET_WM_STATE_MAXIMIZED_VERT.*_NET_WM_STATE_MAXIMIZED_HORZ|_NET_WM_STATE_MAXIMIZED_HORZ.*_NET_WM_STATE_MAXIMIZED_VERT/.test(await wmState(desk, win));
const buttonReads = (run, label) =>
  waitFor(() => run.wd.inPage((l) => !!document.querySelector(`.strip-window-buttons [aria-label="${l}"]`), label), {
    what: `the ${label} button`,
  });

/** Presses the maximise button and waits for the window and the button to agree on the new state. */
async function pressAndSettle(desk, run, win, label) {
  assert.equal(await press(run, label), true);
  const maximizing = label === 'Maximize';
  await waitFor(async () => (await isMaximized(desk, win)) === maximizing, { what: `the window ${maximizing ? 'maximised' : 'restored'}` });
  await buttonReads(run, maximizing ? 'Restore' : 'Maximize');
}

const normalGeometry = (desk, win, want) =>
  waitFor(async () => {
    const g = await x.geometry(desk, win);
    return g.mapState === 'IsViewable' && g.width === want.width && g.height === want.height && g.x === want.x && g.y === want.y && g;
  }, { what: `the window at ${JSON.stringify(want)}` });

describe('a relaunch after the window was left maximised', { timeout: 300_000 }, () => {
  const desktop = desktopsPerTest();
  const centred = { width: 1280, height: 720, x: (SCREEN.width - 1280) / 2, y: (SCREEN.height - 720) / 2 };

  const saveState = async (desk, main) => {
    await mkdir(dirname(windowStateFile(desk)), { recursive: true });
    await writeFile(windowStateFile(desk), JSON.stringify({ main }));
  };

  /** Starts the program, expects it maximised, and presses Restore: the window comes back to `want`. */
  async function startMaximisedAndRestore(desk, want) {
    const { run, win } = await start(desk);
    await waitFor(() => isMaximized(desk, win), { what: 'the window maximised at start' });
    await buttonReads(run, 'Restore');
    await pressAndSettle(desk, run, win, 'Restore');
    await normalGeometry(desk, win, want);
  }

  it('comes back maximised, and Restore returns the window to the size it had before', async () => {
    const desk = await desktop('restore-relaunch');
    const { run, win } = await start(desk);
    await normalGeometry(desk, win, centred);
    await pressAndSettle(desk, run, win, 'Maximize');
    await requestClose(run);
    assert.equal(await run.waitExit(15_000), 0);
    await run.close();
    assert.deepEqual(JSON.parse(await readText(windowStateFile(desk))), { main: { ...centred, maximized: true } });
    await startMaximisedAndRestore(desk, centred);
  });

  it('a saved normal size that fills the screen and the maximised state: Restore gives the default size', async () => {
    const desk = await desktop('restore-screen-sized');
    await saveState(desk, { width: SCREEN.width, height: SCREEN.height, x: 0, y: 0, maximized: true });
    await startMaximisedAndRestore(desk, centred);
  });

  it('the button follows the state of a window whose normal size is the screen\'s', async () => {
    const desk = await desktop('restore-same-size');
    const full = { width: SCREEN.width, height: SCREEN.height, x: 0, y: 0 };
    await saveState(desk, { ...full, maximized: false });
    const { run, win } = await start(desk);
    await normalGeometry(desk, win, full);
    await buttonReads(run, 'Maximize');
    // Neither change alters the size, so only the state change itself can tell the page.
    await pressAndSettle(desk, run, win, 'Maximize');
    await pressAndSettle(desk, run, win, 'Restore');
  });
});

describe('the title strip on the real window', { timeout: 300_000 }, () => {
  const desktop = desktopsPerTest();

  it('Minimize iconifies; Maximize maximises and then reads Restore, which restores', async () => {
    const desk = await desktop('strip-buttons');
    const { run, win } = await start(desk);
    assert.equal(await run.wd.inPage(() => getComputedStyle(document.documentElement).getPropertyValue('--titlebar-height').trim()), '44px');

    assert.equal(await press(run, 'Maximize'), true);
    await waitFor(async () => /_NET_WM_STATE_MAXIMIZED_VERT/.test(await wmState(desk, win)) && /_NET_WM_STATE_MAXIMIZED_HORZ/.test(await wmState(desk, win)), {
      what: 'the window maximised',
    });
    await waitFor(() => run.wd.inPage(() => !!document.querySelector('.strip-window-buttons [aria-label="Restore"]')), {
      what: 'the Restore button',
    });
    assert.equal(await press(run, 'Restore'), true);
    await waitFor(async () => !/MAXIMIZED/.test(await wmState(desk, win)), { what: 'the window restored' });
    await waitFor(() => run.wd.inPage(() => !!document.querySelector('.strip-window-buttons [aria-label="Maximize"]')), {
      what: 'the Maximize button again',
    });

    assert.equal(await press(run, 'Minimize'), true);
    await waitFor(async () => /_NET_WM_STATE_HIDDEN/.test(await wmState(desk, win)), { what: 'the window iconified' });
    assert.ok(run.alive());
  });

  it('a press and move on the strip\'s free area drags the window', async () => {
    const desk = await desktop('strip-drag');
    const { run, win } = await start(desk);
    await runCmd('xdotool', ['windowmove', String(win), '100', '100'], { env: desk.vars });
    const before = await waitFor(async () => {
      const g = await x.geometry(desk, win);
      return g.x === 100 && g.y === 100 && g;
    }, { what: 'the window at 100,100' });
    const fill = await run.wd.inPage(() => {
      const r = document.querySelector('.title-strip-fill').getBoundingClientRect();
      const [cx, cy] = [r.left + r.width / 2, r.top + r.height / 2];
      return { x: cx, y: cy, w: r.width, hit: document.elementFromPoint(cx, cy)?.className };
    });
    assert.equal(fill.hit, 'title-strip-fill');
    assert.ok(fill.w > 50, `free area ${fill.w} px wide`);
    const at = (dx, dy) => ['mousemove', String(Math.round(before.x + fill.x + dx)), String(Math.round(before.y + fill.y + dy))];
    const xdo = (...args) => runCmd('xdotool', args, { env: desk.vars });
    await run.wd.inPage(() => {
      window.__stripPressed = false;
      window.__stripHovered = false;
      const over = (e) => e.target.classList?.contains('title-strip-fill');
      document.addEventListener('mousemove', (e) => over(e) && (window.__stripHovered = true), { capture: true });
      document.addEventListener('mousedown', () => (window.__stripPressed = true), { capture: true, once: true });
      return true;
    });
    await xdo(...at(0, 0));
    await waitFor(() => run.wd.inPage(() => window.__stripHovered), { what: 'the page to see the pointer on the free area' });
    await xdo('mousedown', '1');
    await waitFor(() => run.wd.inPage(() => window.__stripPressed), { what: 'the page to see the press' });
    // The move starts once the page's drag request reached the window manager; a busy
    // machine may take a while, and moves before that are not part of the drag: the pointer
    // goes on until the window has followed it.
    for (let i = 1; ; i++) {
      await xdo(...at(i * 10, i * 5));
      const g = await x.geometry(desk, win);
      if (g.x - before.x > 100 && g.y - before.y > 40) break;
      assert.ok(i < 80, `the window did not follow the pointer: still at ${g.x},${g.y}`);
    }
    await xdo('mouseup', '1');
    const moved = await waitFor(async () => {
      const g = await x.geometry(desk, win);
      return (g.x !== before.x || g.y !== before.y) && g;
    }, { what: 'the window to move' });
    assert.ok(moved.x - before.x > 100 && moved.y - before.y > 40, `moved from ${before.x},${before.y} to ${moved.x},${moved.y}`);
    assert.ok(run.alive());
  });

  it('signed out at 1280×720 the sign-in page fits under the strip, and the wheel leaves the strip in view', async () => {
    const desk = await desktop('strip-signin');
    const { run, win } = await start(desk);
    await waitFor(() => run.wd.inPage(() => document.querySelector('#root .app-root')?.dataset.view === 'signed-out' && !!document.getElementById('login-email')), {
      timeoutMs: 20_000,
      what: 'the sign-in page',
    });
    assert.deepEqual(await run.wd.inPage(() => [innerWidth, innerHeight]), [1280, 720]);
    await run.wd.inPage(() => {
      window.__wheels = 0;
      addEventListener('wheel', () => (window.__wheels += 1), { capture: true });
      return true;
    });
    const g = await x.geometry(desk, win);
    const field = await run.wd.inPage(() => {
      const r = document.getElementById('login-email').getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    await runCmd('xdotool', ['mousemove', String(Math.round(g.x + field.x)), String(Math.round(g.y + field.y)), 'click', '--repeat', '6', '--delay', '30', '5'], { env: desk.vars });
    await waitFor(() => run.wd.inPage(() => window.__wheels >= 6), { what: 'the page to see the wheel' });
    const seen = await run.wd.inPage(() => {
      const close = document.querySelector('.strip-window-buttons [aria-label="Close"]').getBoundingClientRect();
      const hit = document.elementFromPoint(close.left + close.width / 2, close.top + close.height / 2);
      return {
        stripTop: document.querySelector('.title-strip').getBoundingClientRect().top,
        pageScrolled: document.scrollingElement.scrollTop,
        pageOverflow: document.scrollingElement.scrollHeight - innerHeight,
        closeInReach: !!hit?.closest('[aria-label="Close"]'),
      };
    });
    assert.deepEqual(seen, { stripTop: 0, pageScrolled: 0, pageOverflow: 0, closeInReach: true });
  });

  it('Close exits with status 0 while close-to-tray is off', async () => {
    const desk = await desktop('strip-close');
    const { run } = await start(desk);
    await press(run, 'Close').catch(() => {});
    assert.equal(await run.waitExit(15_000), 0, `stderr: ${await run.stderr()}`);
  });

  it('Close hides the window to the tray while close-to-tray is on', async () => {
    const desk = await desktop('strip-tray');
    const tray = await startTray(desk);
    const { run } = await start(desk);
    assert.deepEqual(await invokeAll(run, [['set_close_to_tray', { enabled: true }]]), [{ ok: true, value: null }]);
    await waitFor(() => tray.items() === 1, { what: 'the tray item' });
    assert.equal(await press(run, 'Close'), true);
    await waitText(() => run.stdout(), '[Desktop] Custom close → hidden to tray\n');
    await waitFor(async () => (await x.windowsOf(desk, run.pid)).length === 0, { what: 'the window to hide' });
    assert.ok(run.alive(), 'the program ended instead of hiding');
    await tray.click('Quit');
    assert.equal(await run.waitExit(15_000), 0);
  });
});
