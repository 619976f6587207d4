// Shell commands from the main page: grants and refusals, scopes, and the add-ons the pages use.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { DesktopEnv, run as runCmd, waitFor, sleep } from './lib/env.mjs';
import { corvelBin, launchDriven } from './lib/corvel.mjs';
import { stubOpener } from './lib/desktop.mjs';
import { invokeAll } from './lib/page.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const ACL = (key) => `Command ${key} not allowed by ACL`;
const SCOPE = (url) => `url not allowed on the configured scope: ${url}`;

// Each call's outcome: {ok, value} or {ok: false, error}.
async function callAll(run, table) {
  return invokeAll(run, table.map(([cmd, a]) => [cmd, a ?? {}]));
}

// Sets the calling window's logical size; answers the window://resized payloads seen until
// the new size arrived (physical pixels), inner_size and the scale factor.
async function resizeSeen(run, width, height) {
  return run.wd.inPage(
    async (width, height) => {
      const h = window.__CORVEL_HOST__;
      const seen = [];
      let want = null;
      let arrived;
      const resized = new Promise((r) => (arrived = r));
      const id = h.__register('window://resized', (e) => {
        seen.push(e.payload);
        if (want !== null && e.payload.width === want) arrived();
      });
      await h.invoke('plugin:event|listen', { event: 'window://resized', handler: id });
      const scale = await h.invoke('plugin:window|scale_factor', {});
      want = width * scale;
      if (seen.some((s) => s.width === want)) arrived();
      await h.invoke('plugin:window|set_size', { value: { type: 'Logical', width, height } });
      await Promise.race([resized, new Promise((r) => setTimeout(r, 5_000))]);
      return { scale, size: await h.invoke('plugin:window|inner_size', {}), seen };
    },
    width,
    height,
  );
}

const shortcutEvents = () => window.__gs;

function check(table, got) {
  table.forEach(([cmd, a, expected], i) => {
    const what = `${cmd} ${JSON.stringify(a ?? {})} -> ${JSON.stringify(got[i])}`;
    if (typeof expected === 'function') return expected(got[i], what);
    if (expected && typeof expected === 'object' && 'error' in expected) {
      assert.equal(got[i].ok, false, what);
      if (expected.error instanceof RegExp) assert.match(got[i].error, expected.error, what);
      else assert.equal(got[i].error, expected.error, what);
    } else {
      assert.equal(got[i].ok, true, what);
      if (expected !== undefined) assert.deepEqual(got[i].value, expected, what);
    }
  });
}

describe('shell commands from the main window', { timeout: 240_000 }, () => {
  let desk, run, server, port, opened, notes, notifier;

  before(
    async () => {
      desk = await DesktopEnv.create({ name: 'permissions' });
      const opener = await stubOpener(desk);
      opened = opener.opened;

      notifier = desk.spawn('/usr/bin/python3', [join(here, 'permissions_notifications.py'), 'markup'], { name: 'notifications' });
      await waitFor(() => notifier.stdout.includes('ready'), { timeoutMs: 10_000, what: 'the notification service' });

      server = createServer((req, res) => {
        if (req.url === '/redirect-away') {
          res.writeHead(302, { Location: 'http://example.com/' });
          return res.end();
        }
        if (req.url === '/redirect-home') {
          res.writeHead(302, { Location: '/hello' });
          return res.end();
        }
        res.writeHead(200, { 'Content-Type': 'text/plain', 'Set-Cookie': 'k=v' });
        res.end(`hello ${req.url}`);
      });
      await new Promise((r) => server.listen(0, '127.0.0.1', r));
      port = server.address().port;

      run = await launchDriven(desk, corvelBin(), { env: opener.env });
      await run.waitLoaded();
    },
    { timeout: 90_000 },
  );

  after(async () => {
    await run?.close();
    server?.close();
    await desk?.teardown();
  });

  it('grants the main window its commands and refuses the rest with the ACL text', async () => {
    const table = [
      ['plugin:app|version', {}, '1.7.21'],
      ['plugin:app|name', {}, 'Corvel'],
      ['plugin:app|identifier', {}, 'com.corvel.app'],
      ['plugin:app|shell_version', {}, (r, w) => assert.ok(r.ok && /^\d+\.\d+\.\d+/.test(r.value), w)],
      ['plugin:window|get_all_windows', {}, ['main']],
      ['plugin:window|title', {}, 'Corvel'],
      ['plugin:window|is_decorated', {}, false],
      ['plugin:window|inner_size', {}, { width: 1280, height: 720 }],
      ['plugin:window|scale_factor', {}, 1],
      ['plugin:window|is_visible', {}, true],
      ['plugin:window|is_visible', { label: 'nope' }, { error: 'window not found: nope' }],
      ['plugin:window|activity_name', {}, null],
      ['plugin:window|primary_monitor', {}, (r, w) => assert.equal(r.value?.size?.width, 1920, w)],
      ['plugin:webview|set_webview_zoom', { value: 1.25 }, null],
      ['plugin:webview|set_webview_zoom', { value: 1 }, null],
      ['plugin:webview|get_all_webviews', {}, [{ label: 'main', windowLabel: 'main' }]],
      ['plugin:os|platform', {}, 'linux'],
      ['plugin:os|family', {}, 'unix'],
      ['plugin:os|exe_extension', {}, ''],
      ['plugin:path|join', { paths: ['/a', 'b/../c'] }, '/a/c'],
      ['plugin:path|basename', { path: '/x/y.txt' }, 'y.txt'],
      ['plugin:menu|set_as_app_menu', {}, null],
      ['plugin:tray|set_icon_as_template', { rid: 999 }, { error: /not a tray/ }],
      ['plugin:image|new', { rgba: [1, 2, 3, 4, 5, 6, 7, 8], width: 2, height: 1 }, (r, w) => assert.equal(typeof r.value, 'number', w)],
      ['plugin:image|new', { rgba: [1, 2, 3], width: 2, height: 1 }, { error: /width \* height \* 4/ }],
      ['plugin:menu|new', { kind: 'Menu', options: { id: 'm1' } }, (r, w) => assert.equal(r.value?.[1], 'm1', w)],
      ['plugin:resources|close', { rid: 987654 }, { error: /invalid/ }],
      ['plugin:notification|list_channels', {}, []],
      ['plugin:notification|is_permission_granted', {}, true],
      ['plugin:event|listen', { event: 'x://y', handler: 1 }, 1],
      ['plugin:fs|exists', { path: '/etc/passwd' }, { error: 'forbidden path: /etc/passwd' }],
      ['plugin:fs|read_text_file', { path: '/tmp' }, { error: 'forbidden path: /tmp' }],
      ['plugin:shell|execute', { program: 'sh' }, { error: ACL('plugin:shell|execute') }],
      ['plugin:shell|spawn', { program: 'sh' }, { error: ACL('plugin:shell|spawn') }],
      ['plugin:updater|check', {}, { error: ACL('plugin:updater|check') }],
      ['plugin:window-state|save_window_state', {}, { error: ACL('plugin:window-state|save_window_state') }],
      ['plugin:window|set_title', { value: 'x' }, { error: ACL('plugin:window|set_title') }],
      ['plugin:nothing|here', {}, { error: ACL('plugin:nothing|here') }],
      ['plugin:window|create', { options: { label: 'main', url: 'index.html' } }, { error: /reserved/ }],
      ['plugin:window|create', { options: { label: 'w2', url: 'https://example.com/' } },
        { error: 'only app:// pages open in a program window: https://example.com/' }],
    ];
    check(table, await callAll(run, table));

    // An image kept by id answers its size and pixels until it is closed.
    const img = await run.wd.inPage(async () => {
      const h = window.__CORVEL_HOST__;
      const rid = await h.invoke('plugin:image|new', { rgba: [9, 8, 7, 6], width: 1, height: 1 });
      const size = await h.invoke('plugin:image|size', { rid });
      const rgba = await h.invoke('plugin:image|rgba', { rid });
      await h.invoke('plugin:resources|close', { rid });
      let after = null;
      try {
        await h.invoke('plugin:image|size', { rid });
      } catch (e) {
        after = String(e);
      }
      return { size, rgba, after };
    });
    assert.deepEqual(img, { size: { width: 1, height: 1 }, rgba: [9, 8, 7, 6], after: 'resource id is not an image' });
  });

  it('resizes the window, which tells its own page the new inner size', async () => {
    const got = await resizeSeen(run, 1000, 700);
    assert.deepEqual(got.seen.at(-1), { width: 1000, height: 700 });
    assert.deepEqual(got.size, { width: 1000, height: 700 });
    const bad = await run.wd.inPage(async () => {
      const h = window.__CORVEL_HOST__;
      await h.invoke('plugin:window|set_size', { value: { type: 'Physical', width: 1280, height: 720 } });
      try {
        await h.invoke('plugin:window|set_size', { value: { width: 'wide' } });
      } catch (e) {
        return String(e);
      }
    });
    assert.match(bad, /invalid args `value` for command `set_size`/);
  });

  it('fetches from the loopback interface and refuses addresses outside the scope', async () => {
    const base = `http://127.0.0.1:${port}`;
    const got = await run.wd.inPage(
      async (urls) => {
        const h = window.__CORVEL_HOST__;
        const fetchOne = async (url) => {
          let rid;
          try {
            rid = await h.invoke('plugin:http|fetch', { clientConfig: { method: 'GET', url, headers: [], data: null } });
            const res = await h.invoke('plugin:http|fetch_send', { rid });
            const body = await h.invoke('plugin:http|fetch_read_body', { rid: res.rid });
            return { ok: true, status: res.status, url: res.url, body: String.fromCharCode(...body) };
          } catch (e) {
            const out = { ok: false, error: String(e) };
            // What is left of a request that failed once it was sent.
            if (rid !== undefined) out.after = await h.invoke('plugin:http|fetch_read_body', { rid }).then(() => 'kept', String);
            return out;
          }
        };
        const out = {};
        for (const u of urls) out[u] = await fetchOne(u);
        return out;
      },
      [
        `${base}/hello`,
        `http://localhost:${port}/hello`,
        `${base}/redirect-home`,
        `${base}/redirect-away`,
        'http://example.com/',
        'http://localhost:1@example.com/',
        'http://127.0.0.1:1/',
      ],
    );
    assert.deepEqual(got[`${base}/hello`], { ok: true, status: 200, url: `${base}/hello`, body: 'hello /hello' });
    assert.equal(got[`http://localhost:${port}/hello`].body, 'hello /hello');
    assert.deepEqual(got[`${base}/redirect-home`], { ok: true, status: 200, url: `${base}/hello`, body: 'hello /hello' });
    const gone = /^no request with the id \d+$/;
    const away = got[`${base}/redirect-away`];
    assert.deepEqual([away.ok, away.error], [false, SCOPE('http://example.com/')]);
    assert.match(away.after, gone);
    const refused = got['http://127.0.0.1:1/'];
    assert.equal(refused.ok, false);
    assert.match(refused.error, /connect/i);
    assert.match(refused.after, gone);
    assert.deepEqual(got['http://example.com/'], { ok: false, error: SCOPE('http://example.com/') });
    assert.deepEqual(got['http://localhost:1@example.com/'], { ok: false, error: SCOPE('http://localhost:1@example.com/') });
    const jar = await stat(join(desk.dirs.cache, 'com.corvel.app', '.cookies'));
    assert.equal(jar.mode & 0o777, 0o600);
  });

  it('opens web, mail and phone addresses through the desktop opener and nothing else', async () => {
    const table = [
      ['plugin:shell|open', { path: 'https://example.com/page?q=1' }, null],
      ['plugin:shell|open', { path: 'mailto:someone@example.com' }, null],
      ['plugin:shell|open', { path: 'javascript:alert(1)' }, { error: /open pattern/ }],
      ['plugin:shell|open', { path: 'file:///etc/passwd' }, { error: /open pattern/ }],
      ['plugin:shell|open', { path: 'https://example.com/', with: 'sh' }, { error: /not allowed/ }],
    ];
    check(table, await callAll(run, table));
    const lines = await waitFor(async () => {
      const t = await readFile(opened, 'utf8').catch(() => '');
      return t.split('\n').filter(Boolean).length >= 2 && t.split('\n').filter(Boolean);
    }, { what: 'the opener to be called' });
    // No third address must reach the opener: a short real wait, since none is sent.
    await sleep(300);
    // Each opener runs on its own; their order is theirs.
    assert.deepEqual((await readFile(opened, 'utf8')).split('\n').filter(Boolean).sort(), ['https://example.com/page?q=1', 'mailto:someone@example.com']);
    assert.equal(lines.length, 2);
  });

  it('sends notifications to the session bus service, escaping markup', async () => {
    const table = [['plugin:notification|notify', { options: { title: 'Hi <b>', body: 'a & <i>b</i>', icon: 'https://example.com/x.png' } }, null]];
    check(table, await callAll(run, table));
    const line = await waitFor(() => notifier.stdout.split('\n').find((l) => l.startsWith('notify ')), { what: 'a notification' });
    const n = JSON.parse(line.slice(7));
    assert.deepEqual(n, { app: 'Corvel', icon: '', summary: 'Hi <b>', body: 'a &amp; &lt;i&gt;b&lt;/i&gt;', image: true });
  });

  it('delivers one Pressed and one Released for a held global shortcut', async () => {
    const ready = await run.wd.inPage(async () => {
      const h = window.__CORVEL_HOST__;
      window.__gs = [];
      const id = h.__register('global-shortcut://triggered', (e) => window.__gs.push(e.payload));
      await h.invoke('plugin:event|listen', { event: 'global-shortcut://triggered', handler: id });
      await h.invoke('plugin:global-shortcut|register', { shortcuts: ['Shift+Backquote'] });
      try {
        await h.invoke('plugin:global-shortcut|register', { shortcuts: ['Shift+Backquote'] });
        return 'twice';
      } catch (e) {
        return String(e);
      }
    });
    assert.match(ready, /registered already/);
    await runCmd('xdotool', ['keydown', 'shift+grave'], { env: desk.vars });
    await sleep(1200);  // long enough for the server's auto-repeat
    await runCmd('xdotool', ['keyup', 'shift+grave'], { env: desk.vars });
    const events = await waitFor(async () => {
      const e = await run.wd.inPage(shortcutEvents);
      return e.length >= 2 && e;
    }, { what: 'the shortcut events' });
    // No third event must follow: a short real wait, since none is sent.
    await sleep(300);
    const all = await run.wd.inPage(shortcutEvents);
    assert.deepEqual(all.map((e) => [e.shortcut, e.state]), [['Shift+Backquote', 'Pressed'], ['Shift+Backquote', 'Released']]);
    assert.equal(typeof events[0].id, 'number');
    await run.wd.inPage(async () => {
      await window.__CORVEL_HOST__.invoke('plugin:global-shortcut|unregister', { shortcuts: ['Shift+Backquote'] });
    });
    await runCmd('xdotool', ['key', 'shift+grave'], { env: desk.vars });
    // The key must reach nobody: a short real wait, since nothing is sent.
    await sleep(300);
    assert.equal((await run.wd.inPage(shortcutEvents)).length, 2, 'an unregistered key is not delivered');
  });

  it('refuses a key that another program holds with the X error text', async () => {
    const holder = desk.spawn('/usr/bin/python3', [join(here, 'permissions_grab.py'), 'F2', '1'], { name: 'grab', stdin: 'pipe' });
    await waitFor(() => holder.stdout.includes('grabbed'), { what: 'the other grab' });
    const got = await callAll(run, [
      ['plugin:global-shortcut|register', { shortcuts: ['Shift+F2'] }],
      ['plugin:global-shortcut|register', { shortcuts: ['Control+F2'] }],
      ['plugin:global-shortcut|unregister', { shortcuts: ['Control+F2'] }],
      ['plugin:global-shortcut|register', { shortcuts: ['Hyper+Nothing'] }],
    ]);
    assert.deepEqual(got[0], { ok: false, error: 'BadAccess (attempt to access private resource denied)' });
    assert.deepEqual(got.slice(1, 3), [{ ok: true, value: null }, { ok: true, value: null }]);
    assert.equal(got[3].ok, false);
  });
});

describe('window sizes on a display scaled by two', { timeout: 120_000 }, () => {
  let desk, run;

  before(
    async () => {
      desk = await DesktopEnv.create({ name: 'permissions-scaled' });
      run = await launchDriven(desk, corvelBin(), { env: { GDK_SCALE: '2' } });
      await run.waitLoaded();
    },
    { timeout: 90_000 },
  );

  after(async () => {
    await run?.close();
    await desk?.teardown();
  });

  it('tells the page its new size in physical pixels, as inner_size answers it', async () => {
    // Not below the main window's minimum of 800 x 600.
    const got = await resizeSeen(run, 900, 600);
    assert.equal(got.scale, 2);
    assert.deepEqual(got.size, { width: 1800, height: 1200 });
    assert.deepEqual(got.seen.at(-1), got.size);
  });
});
