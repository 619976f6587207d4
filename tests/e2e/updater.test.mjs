// The update flow of the real program against the local HTTPS update server on the port
// baked into test builds: the launch update screen, a check that downloads a signed
// package, the install that replaces $APPIMAGE and restarts it, and a launch with no server.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFile, readFile, stat } from 'node:fs/promises';
import { join, dirname } from 'node:path';
import { execFile } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { DesktopEnv, waitFor, run } from './lib/env.mjs';
import { corvelBin, launchDriven, launchDirect, selfInstallingBin } from './lib/corvel.mjs';
import * as x from './lib/x11.mjs';
import { invoke } from './lib/page.mjs';
import { windowStateFile } from './lib/desktop.mjs';
import { startServer, setRoutes, offer, appImage, CERT, MANIFEST } from './lib/update-server.mjs';
import { startPlatform } from './lib/platform.mjs';
import { URLS } from '../platform/ports.mjs';

const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const GRAB = join(repo, 'tests/e2e/updater_grab.py');
const RUNNING = '1.7.21';
const NEWER = '1.7.22';
const NOT_DOWNLOADED = 'No update has been downloaded yet.';

const requests = (root) => readFile(join(root, 'requests.log'), 'utf8').catch(() => '');

/** Visible windows of pid with their geometry. */
async function windows(desk, pid) {
  const out = [];
  for (const id of await x.windowsOf(desk, pid)) {
    const g = await x.geometry(desk, id).catch(() => null);
    if (g) out.push({ id, ...g, name: await x.windowName(desk, id).catch(() => null) });
  }
  return out;
}

const isMain = (w) => w.width === 1280 && w.height === 720 && w.mapState === 'IsViewable';
const isScreen = (w) => w.width === 300 && w.height === 300 && w.mapState === 'IsViewable';

/** The window's pixels as [r, g, b] rows, grabbed from the X server. */
async function grab(desk, id) {
  const ppm = await new Promise((ok, fail) =>
    execFile('python3', [GRAB, String(id)], { env: desk.vars, encoding: 'buffer', maxBuffer: 1 << 24 }, (err, out) =>
      err ? fail(err) : ok(out),
    ),
  );
  const [, w, h] = /^P6\n(\d+) (\d+)\n255\n/.exec(ppm.toString('latin1', 0, 32));
  const start = ppm.length - w * h * 3;
  return Array.from({ length: h }, (_, y) =>
    Array.from({ length: w }, (_, i) => [...ppm.subarray(start + (y * w + i) * 3, start + (y * w + i) * 3 + 3)]),
  );
}

const near = (px, hex) => [0, 1, 2].every((k) => Math.abs(px[k] - parseInt(hex.slice(1 + 2 * k, 3 + 2 * k), 16)) <= 3);

/** Per row of a grab: how many pixels come near each colour. */
const rowCounts = (rows, colours) => rows.map((row) => Object.fromEntries(colours.map((c) => [c, row.filter((px) => near(px, c)).length])));

/** Listens to `event` through the page's bridge; its payloads land in window.__e2eEvents. */
async function listen(event) {
  const host = window.__CORVEL_HOST__;
  window.__e2eEvents = [];
  const id = host.__register(event, (e) => window.__e2eEvents.push(e.payload));
  await host.invoke('plugin:event|listen', { event, handler: id });
  return id;
}
const events = (r) => r.wd.inPage(() => window.__e2eEvents || []);

describe('update flow against the local update server (one run)', { timeout: 300_000 }, () => {
  let desk;
  let app;
  let server;
  let root;
  let image;
  let startLog;
  const seen = [];

  before(
    async () => {
      desk = await DesktopEnv.create({ name: 'updater' });
      root = join(desk.root, 'server');
      server = await startServer(desk, root);
      // The running version on offer: nothing to do. The delay keeps the screen up long
      // enough to be seen.
      await offer(root, RUNNING, { manifestRoute: { delay_ms: 1500 } });
      image = await appImage(desk);
      startLog = join(desk.root, 'restarted.log');
      app = await launchDriven(desk, await selfInstallingBin(desk), { env: { APPIMAGE: image, SSL_CERT_FILE: CERT } });
      // Record the screen while the launch goes on, until it has made way for the main window.
      await waitFor(
        async () => {
          const ws = await windows(desk, app.pid);
          for (const w of ws) {
            if (isScreen(w) && !seen.length) {
              seen.push({ kind: 'screen', name: w.name, hints: await x.motifHints(desk, w.id).catch(() => null) });
            }
          }
          return ws.some(isMain) && !ws.some(isScreen);
        },
        { timeoutMs: 30_000, intervalMs: 100, what: 'the main window revealed and the screen gone' },
      );
      await app.waitLoaded();
    },
    { timeout: 90_000 },
  );

  after(async () => {
    await app?.close();
    await server?.stop();
    await desk?.teardown();
  });

  it('shows the update screen at launch, then reveals the main window; the status is current', async () => {
    // Motif hints: functions and decorations given (3); move and close only (4 | 32); no frame.
    const hints = { flags: 3, functions: 36, decorations: 0, inputMode: 0, status: 0 };
    assert.deepEqual(seen, [{ kind: 'screen', name: 'Corvel', hints }], 'the 300×300 screen was shown');
    assert.match(await requests(root), new RegExp(`^GET ${MANIFEST}\n`));
    const s = await invoke(app, 'get_update_status');
    assert.deepEqual(s, {
      ok: true,
      value: { state: 'current', version: null, notes: null, progress: null, needsAdmin: false, manualOnly: false, error: null },
    });
  });

  it('refuses to install before anything was downloaded', async () => {
    assert.deepEqual(await invoke(app, 'install_update_now'), { ok: false, error: NOT_DOWNLOADED });
    assert.equal((await invoke(app, 'get_update_status')).value.state, 'current');
  });

  it('downloads a newer version on check_for_update_now, reporting to the page, until ready', async () => {
    const pkg = `#!/bin/sh\nprintf 'started %s\\n' "$*" >>'${startLog}'\nexit 0\n`;
    await offer(root, NEWER, { pkg });
    await app.wd.inPage(listen, 'update-status');
    assert.deepEqual(await invoke(app, 'check_for_update_now'), { ok: true, value: null });
    const got = await waitFor(async () => {
      const list = await events(app);
      return list.at(-1)?.state === 'ready' && list;
    }, { what: 'update-status "ready" in the page' });
    const states = got.map((e) => e.state).filter((s, i, a) => s !== a[i - 1]);
    assert.deepEqual(states, ['checking', 'downloading', 'ready']);
    const progress = got.filter((e) => e.state === 'downloading').map((e) => e.progress);
    assert.equal(progress[0], 0, JSON.stringify(progress));
    assert.equal(progress.at(-1), 1, JSON.stringify(progress));
    assert.deepEqual(got.at(-1), {
      state: 'ready',
      version: NEWER,
      notes: `Release ${NEWER}`,
      progress: null,
      needsAdmin: false,
      manualOnly: false,
      error: null,
    });
    const s = await invoke(app, 'get_update_status');
    assert.equal(s.value.state, 'ready');
    assert.match(await requests(root), /GET \/pkg\.bin\n/);
  });

  it('makes no request and sends no event for a check while an update is pending', async () => {
    const before = await requests(root);
    const sent = (await events(app)).length;
    assert.deepEqual(await invoke(app, 'check_for_update_now'), { ok: true, value: null });
    assert.equal(await requests(root), before);
    assert.equal((await events(app)).length, sent);
    assert.equal((await invoke(app, 'get_update_status')).value.state, 'ready');
  });

  it('installs the downloaded update over $APPIMAGE, keeping its mode, and restarts it', async () => {
    const pkg = await readFile(join(root, 'pkg.bin'), 'utf8');
    // Moved since start, the window is to open where it was left.
    const win = (await windows(desk, app.pid)).find(isMain).id;
    await run('xdotool', ['windowsize', String(win), '1000', '700'], { env: desk.vars });
    await run('xdotool', ['windowmove', String(win), '150', '120'], { env: desk.vars });
    await waitFor(async () => {
      const g = await x.geometry(desk, win);
      return g.width === 1000 && g.x === 150 && g.y === 120;
    }, { what: 'the window at 150,120 1000×700' });
    // The call never answers: the program restarts. Fire it and watch the outcome.
    await app.wd.inPage(() => {
      window.__CORVEL_HOST__.invoke('install_update_now').catch(() => {});
      return true;
    });
    const log = await waitFor(() => readFile(startLog, 'utf8').catch(() => ''), {
      timeoutMs: 20_000,
      what: 'the restarted program to record its start',
    });
    assert.match(log, /^started /);
    assert.equal(await readFile(image, 'utf8'), pkg);
    assert.equal((await stat(image)).mode & 0o7777, 0o750);
    assert.deepEqual(JSON.parse(await readFile(windowStateFile(desk), 'utf8')), {
      main: { width: 1000, height: 700, x: 150, y: 120, maximized: false },
    });
    // The program's process became the new version, which exited 0.
    assert.equal(await app.waitExit(15_000), 0);
  });
});

describe('failed downloads and an update found at launch', { timeout: 180_000 }, () => {
  let desk;
  let server;
  let root;
  const recorder = (log) => `#!/bin/sh\nprintf 'started %s\\n' "$*" >>'${log}'\nexit 0\n`;

  before(
    async () => {
      desk = await DesktopEnv.create({ name: 'updater-fail' });
      root = join(desk.root, 'server');
      server = await startServer(desk, root);
    },
    { timeout: 60_000 },
  );

  after(async () => {
    await server?.stop();
    await desk?.teardown();
  });

  it('a tampered package ends in "error" with the console line and nothing pending; a good one is then found', async () => {
    await offer(root, RUNNING);
    const image = await appImage(desk);
    const app = await launchDriven(desk, await selfInstallingBin(desk), { env: { APPIMAGE: image, SSL_CERT_FILE: CERT } });
    try {
      await app.waitLoaded();
      await waitFor(async () => (await invoke(app, 'get_update_status')).value.state === 'current', {
        what: 'the launch check to end',
      });
      await offer(root, NEWER, { pkg: recorder(join(desk.root, 'never.log')) });
      await writeFile(join(root, 'pkg.bin'), `${await readFile(join(root, 'pkg.bin'), 'utf8')}tampered\n`);
      await app.wd.inPage(listen, 'update-status');
      assert.deepEqual(await invoke(app, 'check_for_update_now'), { ok: true, value: null });
      const last = (await events(app)).at(-1);
      assert.equal(last.state, 'error', JSON.stringify(last));
      assert.equal(last.progress, null);
      assert.ok(last.error, 'the error text is set');
      await waitFor(async () => (await app.stderr()).includes(`[Updater] Background update failed: ${last.error}\n`), {
        what: 'the failed-pass line on stderr',
      });
      assert.deepEqual(await invoke(app, 'install_update_now'), { ok: false, error: NOT_DOWNLOADED });

      await offer(root, NEWER, { pkg: recorder(join(desk.root, 'never.log')) });
      assert.deepEqual(await invoke(app, 'check_for_update_now'), { ok: true, value: null });
      const s = (await invoke(app, 'get_update_status')).value;
      assert.deepEqual([s.state, s.version, s.error], ['ready', NEWER, null]);
    } finally {
      await app.close();
    }
  });

  it('installs an update offered at launch over $APPIMAGE and restarts into it', async () => {
    const log = join(desk.root, 'launch-restart.log');
    await offer(root, NEWER, { pkg: recorder(log) });
    const image = await appImage(desk);
    const prog = launchDirect(desk, await selfInstallingBin(desk), { env: { APPIMAGE: image, SSL_CERT_FILE: CERT } });
    try {
      assert.deepEqual(await prog.waitExit(30_000), { code: 0, signal: null });
      assert.ok(prog.stdout.includes(`[Updater] ${RUNNING} → ${NEWER} at launch\n`), prog.stdout);
      assert.match(await readFile(log, 'utf8'), /^started /);
      assert.equal(await readFile(image, 'utf8'), await readFile(join(root, 'pkg.bin'), 'utf8'));
      assert.equal((await stat(image)).mode & 0o7777, 0o750);
    } finally {
      await prog.stop();
    }
  });

  it('the screen shows the wordmark and the download filling its bar while an update loads at launch, and moves when dragged', async () => {
    // Twenty pieces a second apart, so the bar stands part filled long enough for the grabs and
    // the drag even on a busy machine.
    const pkg = recorder(join(desk.root, 'screen-restart.log')).padEnd(4000, '#');
    await offer(root, NEWER, { pkg });
    const routes = JSON.parse(await readFile(join(root, 'routes.json'), 'utf8'));
    await setRoutes(root, { ...routes, '/pkg.bin': { file: 'pkg.bin', chunk_size: 200, chunk_delay_ms: 1000 } });
    const image = await appImage(desk);
    const prog = launchDirect(desk, await selfInstallingBin(desk), { env: { APPIMAGE: image, SSL_CERT_FILE: CERT } });
    try {
      const screen = await waitFor(async () => (await windows(desk, prog.pid)).find(isScreen), {
        timeoutMs: 30_000,
        what: 'the update screen',
      });
      const ACCENT = '#d63f45';
      const TRACK = '#23262d';
      const BACKGROUND = '#0f1114';
      // A row of the bar holds its 168 pixels of fill and track (less a few blended at the rounded
      // ends and the fill's edge); part filled, it holds both.
      const partBar = await waitFor(
        async () => {
          const counts = rowCounts(await grab(desk, screen.id), [ACCENT, TRACK, '#ffffff', BACKGROUND]);
          const bar = counts.findIndex((c) => c[TRACK] > 0 && c[ACCENT] > 0 && c[TRACK] + c[ACCENT] >= 150 && c[TRACK] + c[ACCENT] <= 168);
          return bar >= 0 && { counts, bar };
        },
        { timeoutMs: 20_000, intervalMs: 200, what: 'the bar part filled' },
      );
      const { counts, bar } = partBar;
      const above = counts.slice(0, bar);
      assert.ok(above.some((c) => c['#ffffff'] > 0) && above.some((c) => c[ACCENT] > 0), 'the wordmark, white and accent, above the bar');
      assert.ok(counts.every((c) => c[BACKGROUND] > 0), 'the dark background across the window');

      // The frameless screen moves when dragged by its page.
      const from = await x.geometry(desk, screen.id);
      const [px, py] = [from.x + 150, from.y + 40];
      await run('xdotool', ['mousemove', String(px), String(py), 'mousedown', '1', 'sleep', '0.2', 'mousemove', String(px + 60), String(py + 40), 'sleep', '0.2', 'mouseup', '1'], { env: desk.vars });
      await waitFor(async () => {
        const to = await x.geometry(desk, screen.id);
        return to.x === from.x + 60 && to.y === from.y + 40;
      }, { timeoutMs: 5_000, what: 'the screen moved by the drag' });
      assert.deepEqual(await prog.waitExit(45_000), { code: 0, signal: null });
    } finally {
      await prog.stop();
    }
  });
});

describe('launch with the update server down', { timeout: 120_000 }, () => {
  let desk;

  before(async () => {
    desk = await DesktopEnv.create({ name: 'updater-down' });
  });

  after(async () => {
    await desk?.teardown();
  });

  it('still reveals the main window and reports the failed check', async () => {
    const image = await appImage(desk);
    const prog = launchDirect(desk, await selfInstallingBin(desk), { env: { APPIMAGE: image, SSL_CERT_FILE: CERT } });
    try {
      const main = await waitFor(async () => (await windows(desk, prog.pid)).find(isMain), {
        timeoutMs: 30_000,
        intervalMs: 100,
        what: 'the main window',
      });
      assert.equal(main.name, 'Corvel');
      await waitFor(async () => (await windows(desk, prog.pid)).every((w) => !isScreen(w)), { what: 'the screen to close' });
      await waitFor(() => prog.stderr.includes('[Updater] Launch check failed: '), { what: 'the failed-check line' });
      assert.ok(prog.running, 'the program keeps running');
    } finally {
      await prog.stop();
    }
  });
});

describe('a test build against the platform\'s update address, with no certificate settings', { timeout: 120_000 }, () => {
  let desk, platform;

  before(async () => {
    desk = await DesktopEnv.create({ name: 'updater-own-trust' });
  });

  after(async () => {
    await platform?.stop();
    await desk?.teardown();
  });

  it('the background check reaches it over TLS and finds the version current', async () => {
    platform = await startPlatform({ updateListener: true });
    // No SSL_CERT_FILE: the build's own trust of the server's authority is what lets it through.
    const app = await launchDriven(desk, corvelBin());
    try {
      await app.waitLoaded();
      await waitFor(async () => (await invoke(app, 'get_update_status')).value?.state === 'current', { timeoutMs: 30_000, what: 'the background check' });
      const asked = await (await fetch(`${URLS.control}/requests?route=${encodeURIComponent(MANIFEST)}`)).json();
      assert.equal(asked.length >= 1, true, 'the manifest was asked for');
      assert.doesNotMatch(await app.stderr(), /\[Updater\]/);
    } finally {
      await app.close();
    }
  });
});
