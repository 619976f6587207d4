// Close-to-tray with a (stand-in) tray and without one, on both close paths, and Quit.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor, sleep, run as runCmd } from './lib/env.mjs';
import { corvelBin, launchDriven, launchDirect } from './lib/corvel.mjs';
import * as x from './lib/x11.mjs';
import {
  NO_LIBRARY, NO_TRAY, desktopsPerTest, indicatorShim, readText, settingsFile, startTray,
  waitText, windowStateFile, writeSettings,
} from './lib/desktop.mjs';
import { invokeAll, requestClose } from './lib/page.mjs';

const STRANDED = (err) => `[Desktop] Tray create-on-close failed: ${err} — closing normally to avoid stranding the window\n`;

describe('close to tray', { timeout: 300_000 }, () => {
  const desktop = desktopsPerTest();

  it('hides to a working tray, shows again where it was, and Quit exits 0 keeping the switch', async () => {
    const desk = await desktop('tray');
    const tray = await startTray(desk);
    const run = await launchDriven(desk, corvelBin());
    await run.waitLoaded();
    const win = await x.waitForWindow(desk, run.pid);

    const answers = await invokeAll(run, [
      ['set_close_to_tray', { enabled: true }],
      ['set_close_to_tray', { enabled: true }],
      ['get_close_to_tray', {}],
    ]);
    assert.deepEqual(answers, [{ ok: true, value: null }, { ok: true, value: null }, { ok: true, value: true }]);
    const out = await run.stdout();
    assert.equal(out.split('[Desktop] Tray icon ensured (close_to_tray enabled at runtime)\n').length - 1, 2, out);
    assert.equal(out.split('[Desktop] Close to tray set to: true\n').length - 1, 2, out);
    await waitFor(() => tray.items() === 1, { what: 'the tray item to register' });

    await runCmd('xdotool', ['windowsize', String(win), '1000', '700'], { env: desk.vars });
    await runCmd('xdotool', ['windowmove', String(win), '150', '120'], { env: desk.vars });
    const placed = await waitFor(async () => {
      const g = await x.geometry(desk, win);
      return g.width === 1000 && g.x === 150 && g.y === 120 && g;
    }, { what: 'the window at 150,120 1000×700' });

    await x.closeByWindowManager(desk, win);
    await waitText(() => run.stdout(), '[Desktop] Window hidden to tray instead of closing\n');
    await waitFor(async () => (await x.windowsOf(desk, run.pid)).length === 0, { what: 'the window to hide' });
    assert.ok(run.alive(), 'the program ended instead of hiding');
    assert.deepEqual(JSON.parse(await readText(windowStateFile(desk))), {
      main: { width: 1000, height: 700, x: 150, y: 120, maximized: false },
    });

    await tray.click('Show Corvel');
    const shown = await x.waitForWindow(desk, run.pid);
    const g = await waitFor(async () => {
      const g = await x.geometry(desk, shown);
      return g.mapState === 'IsViewable' && g;
    });
    assert.deepEqual([g.x, g.y, g.width, g.height], [placed.x, placed.y, placed.width, placed.height]);
    // No second item must register: a short real wait, since none comes.
    await sleep(300);
    assert.equal(tray.items(), 1, 'a second tray item was registered');

    // The icon's middle click brings the window back too.
    await x.closeByWindowManager(desk, shown);
    await waitFor(async () => (await x.windowsOf(desk, run.pid)).length === 0, { what: 'the window to hide again' });
    await tray.click();
    await x.waitForWindow(desk, run.pid, { timeoutMs: 10_000 });

    await tray.click('Quit');
    assert.equal(await run.waitExit(15_000), 0);
    assert.deepEqual(JSON.parse(await readText(settingsFile(desk))), { close_to_tray: true, start_minimized: false });
    await run.close().catch(() => {});
  });

  it('without a tray library: setup reports it and the window-manager close exits 0', async () => {
    const desk = await desktop('notray-lib');
    await startTray(desk); // a tray exists; the library does not
    await writeSettings(desk, '{"close_to_tray": true}');
    const shim = await indicatorShim(desk);
    const p = launchDirect(desk, corvelBin(), { env: { LD_PRELOAD: shim } });
    await waitText(() => Promise.resolve(p.stdout), '[Linux] WebKit MediaStream + WebRTC enabled\n');
    assert.ok(p.stdout.includes('[Desktop] Loaded settings: close_to_tray=true, start_minimized=false\n'), p.stdout);
    assert.ok(p.stderr.includes(NO_LIBRARY), p.stderr);
    assert.ok(!p.stdout.includes('Tray icon created'), p.stdout);
    const win = await x.waitForWindow(desk, p.pid);
    await x.closeByWindowManager(desk, win);
    assert.equal((await p.waitExit(15_000)).code, 0);
    assert.ok(p.stderr.includes(STRANDED(NO_LIBRARY)), p.stderr);
    assert.ok(!p.stdout.includes('hidden to tray'), p.stdout);
  });

  it('without a watcher: enabling rejects but stays on, and the custom close exits 0', async () => {
    const desk = await desktop('notray-bus');
    const run = await launchDriven(desk, corvelBin());
    await run.waitLoaded();
    assert.deepEqual(await invokeAll(run, [['set_close_to_tray', { enabled: true }], ['get_close_to_tray', {}]]), [
      { ok: false, error: `Couldn't create the tray icon: ${NO_TRAY}` },
      { ok: true, value: true },
    ]);
    assert.ok((await run.stderr()).includes(`[Desktop] Failed to create tray icon on enable: ${NO_TRAY}\n`));
    assert.deepEqual(JSON.parse(await readText(settingsFile(desk))), { close_to_tray: true, start_minimized: false });
    await requestClose(run);
    assert.equal(await run.waitExit(15_000), 0);
    assert.ok((await run.stderr()).includes(STRANDED(NO_TRAY)), await run.stderr());
    assert.ok(!(await run.stdout()).includes('hidden to tray'));
    await run.close().catch(() => {});
  });

  it('argument errors of set_close_to_tray change nothing', async () => {
    const desk = await desktop('tray-args');
    const run = await launchDriven(desk, corvelBin());
    await run.waitLoaded();
    const r = await invokeAll(run, [
      ['set_close_to_tray', {}],
      ['set_close_to_tray', { enabled: null }],
      ['set_close_to_tray', { enabled: 'true' }],
      ['get_close_to_tray', {}],
    ]);
    assert.deepEqual(r.map((a) => a.error ?? a.value), [
      'command set_close_to_tray missing required key enabled',
      'invalid args `enabled` for command `set_close_to_tray`: invalid type: null, expected a boolean',
      'invalid args `enabled` for command `set_close_to_tray`: invalid type: string "true", expected a boolean',
      false,
    ]);
    assert.equal(await readText(settingsFile(desk)), null);
    await run.close();
  });
});
