// One instance per session: a second launch hands its arguments over and ends; the first
// prints them, shows its window and passes corvel: links to the page. Then the window
// state across a restart.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { DesktopEnv, waitFor, sleep, run as runCmd } from './lib/env.mjs';
import { corvelBin, launchDriven, launchDirect } from './lib/corvel.mjs';
import * as x from './lib/x11.mjs';
import { readText, waitText, windowStateFile } from './lib/desktop.mjs';
import { invoke, requestClose } from './lib/page.mjs';

async function listenForLinks() {
  const h = window.__CORVEL_HOST__;
  window.__links = [];
  const id = h.__register('deep-link://new-url', (e) => window.__links.push(e.payload));
  await h.invoke('plugin:event|listen', { event: 'deep-link://new-url', handler: id });
  return true;
}

const links = () => window.__links;

describe('single instance and deep links', { timeout: 300_000 }, () => {
  let desk;
  let first;
  let win;
  const bin = corvelBin();

  before(async () => {
    desk = await DesktopEnv.create({ name: 'instance' });
    first = await launchDriven(desk, bin, { args: ['--automation', 'corvel://invite/abc'] });
    await first.waitLoaded();
    win = await x.waitForWindow(desk, first.pid);
    assert.equal(await first.wd.inPage(listenForLinks), true);
  }, { timeout: 90_000 });

  after(async () => {
    await first?.close().catch(() => {});
    await desk?.teardown();
  });

  it('get_current answers the links given at launch', async () => {
    assert.deepEqual(await invoke(first, 'plugin:deep-link|get_current'), { ok: true, value: ['corvel://invite/abc'] });
  });

  it('the launch link opens its page once; the same link from a second launch does nothing', async () => {
    await waitFor(async () => (await first.wd.inPage(() => location.pathname)) === '/invite/abc', { what: 'the launch link opened' });
    await first.wd.inPage(() => {
      history.pushState(null, '', '/login');
      window.dispatchEvent(new PopStateEvent('popstate'));
    });
    await waitFor(async () => (await first.wd.inPage(() => location.pathname)) === '/login', { what: 'the sign-in page' });
    const again = launchDirect(desk, bin, { args: ['corvel://invite/abc'] });
    assert.equal((await again.waitExit(15_000)).code, 0, again.stderr);
    await waitFor(async () => (await first.wd.inPage(links)).length === 1, { what: 'the repeated link in the page' });
    // The page must not navigate: a short real wait, since doing nothing has no sign.
    await sleep(500);
    assert.equal(await first.wd.inPage(() => location.pathname), '/login');
    await first.wd.inPage(() => (window.__links.length = 0));
  });

  it('a second launch with a link exits 0, and the link and argv reach the first', async () => {
    await runCmd('xdotool', ['windowminimize', String(win)], { env: desk.vars });
    await waitFor(async () => (await x.windowsOf(desk, first.pid)).length === 0, { what: 'the window to minimize' });
    const second = launchDirect(desk, bin, { args: ['corvel://dm/42', 'say "hi"\nthere', 'https://example.com/x'] });
    assert.equal((await second.waitExit(15_000)).code, 0, second.stderr);
    const line = `[Deep Link] Second-instance argv: ["${bin}", "corvel://dm/42", "say \\"hi\\"\\nthere", "https://example.com/x"]\n`;
    await waitText(() => first.stdout(), line);
    const got = await waitFor(async () => {
      const l = await first.wd.inPage(links);
      return l.length && l;
    }, { what: 'deep-link://new-url in the page' });
    assert.deepEqual(got, [['corvel://dm/42']]);
    // Shown and focused again; still the one window, and the second process made none.
    const shown = await x.waitForWindow(desk, first.pid, { timeoutMs: 5_000 });
    assert.equal(shown, win);
    assert.equal((await x.windowsOf(desk, first.pid)).length, 1);
    assert.equal(second.stdout.includes('[Linux]'), false, 'the second launch went on with its own start-up');
  });

  it('a second launch without links prints its arguments and delivers nothing', async () => {
    const second = launchDirect(desk, bin, { args: ['https://example.com/y', '--flag'] });
    assert.equal((await second.waitExit(15_000)).code, 0, second.stderr);
    await waitText(() => first.stdout(), `[Deep Link] Second-instance argv: ["${bin}", "https://example.com/y", "--flag"]\n`);
    // No link must reach the page: a short real wait, since none is sent.
    await sleep(500);
    assert.deepEqual(await first.wd.inPage(links), [['corvel://dm/42']]);
  });

  it('at exit saves the window state and gives the bus name back; the next start restores the state', async () => {
    await runCmd('xdotool', ['windowsize', String(win), '1100', '750'], { env: desk.vars });
    await runCmd('xdotool', ['windowmove', String(win), '200', '100'], { env: desk.vars });
    await waitFor(async () => {
      const g = await x.geometry(desk, win);
      return g.width === 1100 && g.height === 750 && g.x === 200 && g.y === 100;
    }, { what: 'the moved window' });
    const monitor = desk.spawn('dbus-monitor', ['--session', "type='method_call',member='ReleaseName'"]);
    await waitFor(() => monitor.stdout.includes('NameLost'), { what: 'dbus-monitor to start' });
    await requestClose(first);
    assert.equal(await first.waitExit(15_000), 0);
    await first.close().catch(() => {});
    // Released by the program itself, not only dropped with its connection.
    await waitFor(() => /member=ReleaseName\n\s+string "com\.corvel\.app\.SingleInstance"/.test(monitor.stdout), {
      what: 'ReleaseName of the single-instance name',
      timeoutMs: 3_000,
    });
    await monitor.stop();
    assert.deepEqual(JSON.parse(await readText(windowStateFile(desk))), {
      main: { width: 1100, height: 750, x: 200, y: 100, maximized: false },
    });

    first = await launchDriven(desk, bin);
    await first.waitLoaded();
    const again = await x.waitForWindow(desk, first.pid);
    const g = await waitFor(async () => {
      const g = await x.geometry(desk, again);
      return g.mapState === 'IsViewable' && g;
    });
    assert.deepEqual([g.x, g.y, g.width, g.height], [200, 100, 1100, 750]);
  });

  it('a saved position off every monitor is not restored', async () => {
    await requestClose(first);
    assert.equal(await first.waitExit(15_000), 0);
    await first.close().catch(() => {});
    const { writeFile } = await import('node:fs/promises');
    await writeFile(windowStateFile(desk), JSON.stringify({ main: { width: 1000, height: 700, x: 5000, y: 4000, maximized: false } }));
    first = await launchDriven(desk, bin);
    await first.waitLoaded();
    const w = await x.waitForWindow(desk, first.pid);
    const g = await waitFor(async () => {
      const g = await x.geometry(desk, w);
      return g.mapState === 'IsViewable' && g;
    });
    assert.deepEqual([g.x, g.y, g.width, g.height], [(1920 - 1000) / 2, (1080 - 700) / 2, 1000, 700]);
  });
});

describe('single instance when the bus fails', { timeout: 120_000 }, () => {
  let desk;
  after(async () => desk?.teardown());

  it('a running instance that never answers: the second launch reports it and exits 1', async () => {
    desk = await DesktopEnv.create({ name: 'instance-mute' });
    // Holds the name and takes the call, but never answers it.
    const mute = desk.spawn('/usr/bin/python3', ['-c', `
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
node = Gio.DBusNodeInfo.new_for_xml("<node><interface name='org.SingleInstance.DBus'><method name='ExecuteCallback'><arg type='as' direction='in'/><arg type='s' direction='in'/></method></interface></node>")
held = []
bus.register_object('/com/corvel/app/SingleInstance', node.interfaces[0], lambda *a: held.append(a[-1]), None, None)
Gio.bus_own_name_on_connection(bus, 'com.corvel.app.SingleInstance', 0, lambda *a: print('ready', flush=True), None)
GLib.MainLoop().run()
`], { name: 'mute-instance' });
    await waitText(() => Promise.resolve(mute.stdout), 'ready\n', { what: `the mute instance (${mute.stderr})` });
    const started = Date.now();
    const second = launchDirect(desk, corvelBin(), { args: ['corvel://dm/1'] });
    assert.equal((await second.waitExit(20_000)).code, 1);
    const took = Date.now() - started;
    assert.ok(took >= 4_500 && took < 15_000, `gave up after ${took} ms`);
    assert.match(second.stderr, /^\[Deep Link\] Could not reach the running instance: .+$/m);
    assert.ok(!second.stdout.includes('[Linux]'), second.stdout);
  });

  it('without a session bus the program runs alone and says so', async () => {
    const p = launchDirect(desk, corvelBin(), { env: { DBUS_SESSION_BUS_ADDRESS: `unix:path=${desk.root}/no-bus` } });
    await waitText(() => Promise.resolve(p.stdout), '[Linux] WebKit MediaStream + WebRTC enabled\n', { what: `start-up (${p.stderr})` });
    assert.match(p.stderr, /^\[Single Instance\] No session bus, running without single instance: .+$/m);
    assert.ok(p.running);
    await p.stop();
  });
});
