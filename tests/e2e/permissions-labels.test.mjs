// The same shell commands called from every kind of window: the grants follow the label.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { DesktopEnv, waitFor } from './lib/env.mjs';
import { corvelBin, launchDriven } from './lib/corvel.mjs';
import { stubOpener } from './lib/desktop.mjs';
import { invokeAll } from './lib/page.mjs';

const ACL = (key) => `Command ${key} not allowed by ACL`;
const LABELS = ['main', 'overlay', 'chat-overlay', 'updater', 'x'];

// key, args, the labels that are granted it; every other label gets the ACL refusal.
const ALL3 = ['main', 'overlay', 'chat-overlay'];
const MAIN2 = ['main', 'overlay'];
const TABLE = [
  ['plugin:event|listen', { event: 'e2e://nothing', handler: 1 }, ALL3],
  ['plugin:app|version', {}, ALL3],
  ['plugin:window|is_visible', {}, ALL3],
  ['plugin:window|start_dragging', {}, ALL3],
  ['plugin:window|set_size', { value: { type: 'Logical', width: 400, height: 300 } }, MAIN2],
  ['plugin:window|set_always_on_top', { value: false }, MAIN2],
  ['plugin:os|platform', {}, MAIN2],
  ['plugin:fs|exists', { path: '/tmp' }, MAIN2],
  ['plugin:shell|execute', { program: 'sh', args: [] }, []],
  ['plugin:updater|check', {}, []],
  ['plugin:window-state|save_window_state', {}, []],
  ['plugin:path|basename', { path: '/a/b.txt' }, ALL3],
  ['plugin:image|size', { rid: 4294967295 }, ALL3],
  ['plugin:menu|text', { rid: 4294967295 }, ALL3],
  ['plugin:tray|get_by_id', { id: 'e2e-none' }, ALL3],
  ['plugin:resources|close', { rid: 4294967295 }, ALL3],
  ['plugin:webview|webview_size', {}, ALL3],
  ['plugin:webview|set_webview_zoom', { value: 1 }, MAIN2],
  ['plugin:http|fetch', { clientConfig: { method: 'GET', url: 'http://example.com/' } }, MAIN2],
  ['plugin:notification|is_permission_granted', {}, MAIN2],
  ['plugin:global-shortcut|unregister', { shortcuts: ['F20'] }, MAIN2],
  ['plugin:shell|open', { path: 'javascript:void 0' }, MAIN2],
  ['plugin:autostart|is_enabled', {}, MAIN2],
  ['plugin:deep-link|get_current', {}, MAIN2],
];
// Granted calls that would open a dialog or end the program: made only where they must be refused.
const REFUSED_ONLY = [
  ['plugin:dialog|message', { message: 'e2e' }, MAIN2],
  ['plugin:process|exit', { code: 3 }, MAIN2],
];
const tableFor = (label) => [...TABLE, ...REFUSED_ONLY.filter(([, , granted]) => !granted.includes(label))];

describe('grants by window label', { timeout: 120_000 }, () => {
  let desk, run, opened;
  const results = new Map();

  before(
    async () => {
      desk = await DesktopEnv.create({ name: 'labels' });
      const opener = await stubOpener(desk);
      opened = opener.opened;
      run = await launchDriven(desk, corvelBin(), { env: opener.env });
      await run.waitLoaded();
      for (const label of LABELS.slice(1)) {
        const opened = await run.wd.inPage(
          async (l) => (await window.__CORVEL_HOST__.invoke('test_open_window', { label: l })) === null,
          label,
        );
        assert.equal(opened, true, `a window labelled ${label}`);
      }
      // Find each window's handle by asking its page for its label.
      await waitFor(async () => (await run.wd.s('GET', '/window/handles')).length >= LABELS.length, {
        timeoutMs: 20_000,
        what: 'every window to reach the driver',
      });
      for (const handle of await run.wd.s('GET', '/window/handles')) {
        await run.wd.s('POST', '/window', { handle });
        const label = await waitFor(
          async () => run.wd.inPage(() => (window.__CORVEL_HOST__ ? window.__CORVEL_HOST__.label : null)),
          { timeoutMs: 15_000, what: 'the page of a window' },
        );
        const table = [...tableFor(label).map(([key, a]) => [key, a]), ['greet', { name: label }]];
        results.set(label, await invokeAll(run, table));
      }
    },
    { timeout: 180_000 },
  );

  after(async () => {
    await run?.close();
    await desk?.teardown();
  });

  for (const label of LABELS) {
    it(`from ${label}`, () => {
      const got = results.get(label);
      assert.ok(got, `no results from ${label}`);
      tableFor(label).forEach(([key, a, granted], i) => {
        const what = `${label}: ${key} ${JSON.stringify(a)} -> ${JSON.stringify(got[i])}`;
        if (granted.includes(label)) assert.ok(got[i].ok || got[i].error !== ACL(key), what);
        else assert.deepEqual(got[i], { ok: false, error: ACL(key) }, what);
      });
      // The program's own commands answer every window.
      assert.deepEqual(got.at(-1), { ok: true, value: `Hello, ${label}! This greeting comes from the native host.` });
    });
  }

  it('the file add-on refuses every path after the grant, and the others what their scopes do not admit', () => {
    for (const label of MAIN2) {
      for (const [key, error] of [
        ['plugin:fs|exists', 'forbidden path: /tmp'],
        ['plugin:http|fetch', 'url not allowed on the configured scope: http://example.com/'],
        ['plugin:shell|open', 'url not allowed by the open pattern: javascript:void 0'],
      ]) {
        const i = TABLE.findIndex(([k]) => k === key);
        assert.deepEqual(results.get(label)[i], { ok: false, error }, `${label}: ${key}`);
      }
    }
  });

  it('links that would leave the program reach the desktop opener; the window stays', async () => {
    let found = false;
    for (const handle of await run.wd.s('GET', '/window/handles')) {
      await run.wd.s('POST', '/window', { handle });
      if ((await run.wd.inPage(() => window.__CORVEL_HOST__.label)) === 'main') {
        found = true;
        break;
      }
    }
    assert.ok(found, 'the main window has a driver handle');
    await run.wd.inPage(() => {
      const a = document.createElement('a');
      a.id = 'ext';
      a.href = 'https://example.com/blank';
      a.target = '_blank';
      a.textContent = 'out';
      a.style.cssText = 'position:fixed;left:10px;top:10px;z-index:99999;font-size:40px';
      document.body.appendChild(a);
      return true;
    });
    const el = await run.wd.s('POST', '/element', { using: 'css selector', value: '#ext' });
    await run.wd.s('POST', `/element/${Object.values(el)[0]}/click`, {});
    await run.wd.inPage(() => {
      location.href = 'https://example.com/top';
      return true;
    });
    const lines = await waitFor(
      async () => {
        const t = await readFile(opened, 'utf8').catch(() => '');
        return t.includes('/blank') && t.includes('/top') ? t : null;
      },
      { timeoutMs: 15_000, what: 'both addresses at the opener' },
    );
    assert.deepEqual(lines.trim().split('\n').sort(), ['https://example.com/blank', 'https://example.com/top']);
    // The document stays the program's own page: a refused navigation puts the last program page
    // back, which may still be loading when the opener has been reached.
    await waitFor(async () => /^app:\/\/localhost\//.test(await run.wd.inPage(() => location.href).catch(() => '')), {
      timeoutMs: 10_000,
      what: "the program's own page back in the window",
    });
    assert.equal(await run.wd.inPage(() => typeof window.__CORVEL_HOST__), 'object');
  });
});
