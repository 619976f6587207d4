// Direct launches: what start-up prints and hands to WebKit, and the window manager's close.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { DesktopEnv, descendants, processName, processEnv, waitFor } from './lib/env.mjs';
import { corvelBin, launchDirect, selfInstallingBin, waitGone } from './lib/corvel.mjs';
import * as x from './lib/x11.mjs';

const COMPOSITING_LINE = '[Linux] Accelerated compositing disabled via CORVEL_DISABLE_COMPOSITING\n';
const CLOSED_LINE = '[Desktop] Main window closed, exiting app\n';

/** The environment of the program's first web process, as the program left it for WebKit. */
async function webProcessEnv(pid) {
  const web = await waitFor(
    async () => {
      for (const p of await descendants(pid)) if ((await processName(p))?.startsWith('WebKitWebProces')) return p;
      return null;
    },
    { timeoutMs: 20_000, what: 'a WebKit web process' },
  );
  return processEnv(web);
}

/** Starts the program, lets `check` look at it while its window is up, then closes it by the window manager. */
async function runAndCloseByWindowManager(name, env, check) {
  const desk = await DesktopEnv.create({ name });
  try {
    const app = launchDirect(desk, corvelBin(), { env });
    const win = await x.waitForWindow(desk, app.pid, { title: 'Corvel' }).catch((e) => {
      e.message += `\nstdout: ${app.stdout}\nstderr: ${app.stderr}\nexit: ${JSON.stringify(app.exit)}`;
      throw e;
    });
    await check?.(app);
    const children = await descendants(app.pid);
    await x.closeByWindowManager(desk, win);
    const exit = await app.waitExit(15_000);
    const gone = await waitGone(children, 10_000);
    return { exit, stdout: app.stdout, stderr: app.stderr, gone };
  } finally {
    await desk.teardown();
  }
}

describe('start-up and the window manager close', { timeout: 300_000 }, () => {
  const cases = [
    // [what, CORVEL_DISABLE_COMPOSITING (undefined = unset), compositing turned off]
    ['unset', undefined, false],
    ['empty', '', true],
    ['set to 0', '0', true],
  ];
  for (const [what, value, disabled] of cases) {
    it(`CORVEL_DISABLE_COMPOSITING ${what}: compositing ${disabled ? 'off' : 'on'}; the close exits 0`, async () => {
      let webEnv;
      const r = await runAndCloseByWindowManager(
        `compositing-${what.replace(/\W/g, '')}`,
        value === undefined ? {} : { CORVEL_DISABLE_COMPOSITING: value },
        async (app) => (webEnv = await webProcessEnv(app.pid)),
      );
      assert.deepEqual(r.exit, { code: 0, signal: null }, `stderr: ${r.stderr}`);
      assert.equal(r.stdout.includes(COMPOSITING_LINE), disabled, `stdout: ${JSON.stringify(r.stdout)}`);
      if (disabled) assert.ok(r.stdout.startsWith(COMPOSITING_LINE), 'the compositing line comes first');
      assert.ok(r.stdout.includes(CLOSED_LINE), `stdout: ${JSON.stringify(r.stdout)}`);
      assert.ok(!r.stdout.includes('Custom close'), `stdout: ${JSON.stringify(r.stdout)}`);
      assert.equal(webEnv.WEBKIT_DISABLE_DMABUF_RENDERER, '1');
      assert.equal(webEnv.WEBKIT_DISABLE_COMPOSITING_MODE, disabled ? '1' : undefined);
      assert.ok(r.gone, 'the WebKit processes outlived the program');
    });
  }
});

/** The steps a test build marks with CORVEL_TRACE_STARTUP, in the order they were written. */
const marks = (stderr) => [...stderr.matchAll(/^\[Trace\] [\d.]+ [\d.]+ (.+)$/gm)].map((m) => m[1]);

/** Asserts that each of `steps` was marked, each after the one before it. */
function assertInOrder(seen, steps) {
  let last = -1;
  for (const step of steps) {
    const at = seen.indexOf(step, last + 1);
    assert.ok(at > last, `"${step}" after "${seen[last] ?? 'the start'}" in:\n${seen.join('\n')}`);
    last = at;
  }
}

describe('the start-up steps keep their order', { timeout: 120_000 }, () => {
  it('add-ons in their registration order, the name settled before any window, then setup in its order; a second launch makes no window', async () => {
    const desk = await DesktopEnv.create({ name: 'startup-order' });
    try {
      const env = { CORVEL_TRACE_STARTUP: '1' };
      const app = launchDirect(desk, await selfInstallingBin(desk), { env });
      await waitFor(() => /launch-close/.test(app.stderr), { timeoutMs: 30_000, what: 'the launch update flow to end' });
      const seen = marks(app.stderr);
      assertInOrder(seen, [
        'startup',
        'addons-registered',
        'context-built',
        'build',
        'gtk-init',
        ...['window', 'webview', 'app', 'path', 'image', 'menu', 'tray', 'resources'].map((a) => `addon-setup ${a}`),
        ...['single-instance', 'deep-link', 'fs', 'os', 'http', 'notification', 'dialog', 'shell', 'process']
          .concat(['global-shortcut', 'autostart', 'updater', 'window-state'])
          .map((a) => `addon-setup ${a}`),
        'window-created main',
        'setup',
        'setup-settings',
        'setup-tray',
        'setup-updater-state',
        'setup-integrations',
        'setup-main-shown',
        'setup-media',
        // A self-updating build hands over to the launch flow: its screen, then its check.
        'window-created updater',
        'launch-screen-open',
        'setup-launch-update',
        'setup-done',
      ]);
      assertInOrder(seen, ['launch-screen-open', 'launch-task', 'launch-check', 'launch-checked', 'launch-close']);
      assert.equal(seen.filter((s) => s.startsWith('window-created')).length, 2, 'the main window and the screen only');

      const second = launchDirect(desk, corvelBin(), { env });
      assert.equal((await second.waitExit(15_000)).code, 0, second.stderr);
      const secondSeen = marks(second.stderr);
      assertInOrder(secondSeen, ['gtk-init', 'addon-setup resources']);
      assert.ok(!secondSeen.some((s) => s.startsWith('window-created') || s.startsWith('addon-setup single-instance')), secondSeen.join('\n'));
    } finally {
      await desk.teardown();
    }
  });

  it('the build from the tree only announces updates: no launch update screen, the main window at once', async () => {
    const desk = await DesktopEnv.create({ name: 'startup-dev' });
    try {
      const app = launchDirect(desk, corvelBin(), { env: { CORVEL_TRACE_STARTUP: '1' } });
      await waitFor(() => /setup-done/.test(app.stderr), { timeoutMs: 30_000, what: 'setup to end' });
      const seen = marks(app.stderr);
      assertInOrder(seen, ['setup-media', 'setup-done']);
      assert.ok(!seen.some((s) => s.startsWith('launch-') || s === 'window-created updater'), seen.join('\n'));
    } finally {
      await desk.teardown();
    }
  });
});
