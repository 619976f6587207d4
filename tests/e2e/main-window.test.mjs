// One driven run of the real program: the main window as the window manager sees it, the
// page it loads, the bridge's answers and refusals, and finally the web client's own close.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { DesktopEnv, SCREEN, waitFor, sleep, descendants } from './lib/env.mjs';
import { corvelBin, launchDriven, waitGone } from './lib/corvel.mjs';
import * as x from './lib/x11.mjs';
import { requestClose } from './lib/page.mjs';

const GREETING = (name) => `Hello, ${name}! This greeting comes from the native host.`;
const MISSING_NAME = 'command greet missing required key name';
const BAD_NAME = /^invalid args `name` for command `greet`: \S/;

/** Invokes each [command, args, omit the argument object] through the page's bridge object, in order. */
async function invokeEach(calls) {
  const host = window.__CORVEL_HOST__;
  const out = [];
  for (const [cmd, a, omit] of calls) {
    try {
      const value = await (omit ? host.invoke(cmd) : host.invoke(cmd, a));
      out.push({ ok: true, value });
    } catch (e) {
      out.push({ ok: false, type: typeof e, error: typeof e === 'string' ? e : String(e) });
    }
  }
  return out;
}

const greet = async (name) => window.__CORVEL_HOST__.invoke('greet', { name });

/**
 * Learns this view's bridge key by watching one ordinary call go out (fetch, XHR or the
 * resource timeline); null when the page cannot see it.
 */
async function captureKey() {
  const seen = [];
  const realFetch = window.fetch;
  const realOpen = XMLHttpRequest.prototype.open;
  window.fetch = function (input) {
    seen.push(String((input && input.url) || input));
    return realFetch.apply(this, arguments);
  };
  XMLHttpRequest.prototype.open = function (m, u) {
    seen.push(String(u));
    return realOpen.apply(this, arguments);
  };
  try {
    await window.__CORVEL_HOST__.invoke('greet', { name: 'key' });
  } finally {
    window.fetch = realFetch;
    XMLHttpRequest.prototype.open = realOpen;
  }
  const urls = [...seen, ...performance.getEntriesByType('resource').map((e) => e.name)];
  const url = urls.find((u) => u.startsWith('ipc://'));
  return url ? new URL(url).searchParams.get('k') : null;
}

/** A raw bridge request from the top page: {status, body} or {networkError}. */
async function rawCall(url, method, body) {
  try {
    const res = await fetch(url, method === 'GET' ? { method } : { method, body, headers: { 'content-type': 'text/plain' } });
    return { status: res.status, body: await res.text() };
  } catch (e) {
    return { networkError: String(e) };
  }
}

/** The same request from a data: iframe, whose origin is opaque. */
async function callFromDataFrame(url, body) {
  // Runs inside the frame, so it goes there as source text.
  const inFrame = () =>
    addEventListener('message', async (ev) => {
      let r;
      try {
        const res = await fetch(ev.data.url, { method: 'POST', body: ev.data.body, headers: { 'content-type': 'text/plain' } });
        r = { status: res.status, body: await res.text() };
      } catch (e) {
        r = { networkError: String(e) };
      }
      parent.postMessage({ corvelE2e: r, origin: String(self.origin) }, '*');
    });
  const frame = document.createElement('iframe');
  frame.src = 'data:text/html,' + encodeURIComponent('<script>(' + inFrame + ')()<' + '/script>');
  const loaded = new Promise((r) => frame.addEventListener('load', r, { once: true }));
  document.body.appendChild(frame);
  await loaded;
  const answer = new Promise((resolve) => {
    addEventListener('message', function on(ev) {
      if (ev.data && ev.data.corvelE2e) {
        removeEventListener('message', on);
        resolve(ev.data);
      }
    });
    setTimeout(() => resolve({ corvelE2e: { timedOut: true } }), 10000);
  });
  frame.contentWindow.postMessage({ url, body }, '*');
  const got = await answer;
  frame.remove();
  return { ...got.corvelE2e, frameOrigin: got.origin };
}

/** Whether a child frame loading `src` (or `srcdoc`) sees the bridge object. */
async function frameSeesHost(attr, value) {
  const frame = document.createElement('iframe');
  frame[attr] = value;
  const loaded = new Promise((r) => frame.addEventListener('load', r, { once: true }));
  document.body.appendChild(frame);
  await loaded;
  const seen = typeof frame.contentWindow.__CORVEL_HOST__;
  frame.remove();
  return seen;
}

const refused = (r) => !(r.status >= 200 && r.status < 300) && !String(r.body ?? '').includes('Hello');

describe('main window, page and bridge (one run)', { timeout: 240_000 }, () => {
  let desk;
  let run;
  let win;

  before(
    async () => {
      desk = await DesktopEnv.create({ name: 'main' });
      run = await launchDriven(desk, corvelBin());
      await run.waitLoaded();
      win = await x.waitForWindow(desk, run.pid);
    },
    { timeout: 90_000 },
  );

  after(async () => {
    await run?.close();
    await desk?.teardown();
  });

  it('is a frameless 1280×720 window titled Corvel, centred on the screen', async () => {
    assert.equal(await x.windowName(desk, win), 'Corvel');
    const hints = await x.motifHints(desk, win);
    assert.ok(hints && hints.flags & 2, `_MOTIF_WM_HINTS should carry decorations: ${JSON.stringify(hints)}`);
    assert.equal(hints.decorations, 0, 'decorations requested from the window manager');
    assert.deepEqual(await x.frameExtents(desk, win), [0, 0, 0, 0], 'frame drawn by the window manager');
    const g = await x.geometry(desk, win);
    assert.deepEqual(
      { width: g.width, height: g.height, x: g.x, y: g.y },
      { width: 1280, height: 720, x: (SCREEN.width - 1280) / 2, y: (SCREEN.height - 720) / 2 },
    );
    // The web view fills the window: no title bar drawn inside it either.
    const inner = await run.wd.inPage(() => [innerWidth, innerHeight, devicePixelRatio]);
    assert.deepEqual(inner, [1280, 720, 1]);
  });

  it('loads app://localhost/index.html, whose top frame gets the bridge object labelled main', async () => {
    // The document came from index.html; the signed-out root then routes it to /login.
    assert.equal(await run.wd.inPage(() => performance.getEntriesByType('navigation')[0].name), 'app://localhost/index.html');
    assert.equal(await run.wd.title(), 'Corvel');
    const host = await run.wd.inPage(() => {
      const h = window.__CORVEL_HOST__;
      return h ? { label: h.label, invoke: typeof h.invoke } : null;
    });
    assert.deepEqual(host, { label: 'main', invoke: 'function' });
  });

  it('page functions: results keep their key order; a failure in the page fails the call', async () => {
    const got = await run.wd.inPage(async (n) => ({ z: n, a: [null, 'é'], m: undefined }), 1);
    assert.deepEqual(Object.entries(got), [['z', 1], ['a', [null, 'é']]]);
    assert.equal(await run.wd.inPage(() => undefined), undefined);
    for (const [what, fn, want] of [
      ['a throw', () => {
        throw new Error('thrown in the page');
      }, /thrown in the page/],
      ['an async rejection', async () => Promise.reject(new Error('rejected in the page')), /rejected in the page/],
      ['a promise from a plain function', () => Promise.resolve(1), /make it async/],
      ["a name from the test's scope", () => GREETING('x'), /GREETING/],
      ['an async result that is no JSON', async () => {
        const o = {};
        o.o = o;
        return o;
      }, /cyclic|circular/i],
      ['a method, whose source is no expression', { m() {} }.m, /function or arrow expression/],
    ]) {
      await assert.rejects(run.wd.inPage(fn), want, what);
    }
  });

  it('answers greet and reports argument and name errors', async () => {
    const table = [
      // [command, args, expected, omit the argument object]
      ['greet', { name: 'Ada' }, GREETING('Ada')],
      ['greet', { name: 'Zoë 🎮 "q" \\ \n' }, GREETING('Zoë 🎮 "q" \\ \n')],
      ['greet', { name: '' }, GREETING('')],
      ['greet', { name: 'Ada', extra: 1, other: null }, GREETING('Ada')],
      ['greet', {}, { error: MISSING_NAME }],
      ['greet', undefined, { error: MISSING_NAME }, true],
      ['greet', null, { error: MISSING_NAME }],
      ['greet', { Name: 'Ada' }, { error: MISSING_NAME }],
      ['greet', { name: null }, { error: BAD_NAME }],
      ['greet', { name: 42 }, { error: BAD_NAME }],
      ['greet', { name: ['Ada'] }, { error: BAD_NAME }],
      ['Greet', { name: 'Ada' }, { error: 'Command Greet not found' }],
      [' greet', { name: 'Ada' }, { error: 'Command  greet not found' }],
      ['greet ', { name: 'Ada' }, { error: 'Command greet  not found' }],
      ['no_such_command', {}, { error: 'Command no_such_command not found' }],
      ['a/b?c#d%25 é', {}, { error: 'Command a/b?c#d%25 é not found' }],
      // Granted to the main window, then refused by the file add-on: no path is in any scope.
      ['plugin:fs|read_text_file', { path: '/etc/passwd' }, { error: 'forbidden path: /etc/passwd' }],
      ['plugin:updater|check', {}, { error: 'Command plugin:updater|check not allowed by ACL' }],
    ];
    const got = await run.wd.inPage(
      invokeEach,
      table.map(([cmd, args, , omit]) => [cmd, args ?? null, !!omit]),
    );
    table.forEach(([cmd, args, expected], i) => {
      const r = got[i];
      const what = `${JSON.stringify(cmd)} ${JSON.stringify(args)}`;
      if (typeof expected === 'string') {
        assert.deepEqual(r, { ok: true, value: expected }, what);
      } else {
        assert.equal(r.ok, false, `${what} should reject, got ${JSON.stringify(r)}`);
        assert.equal(r.type, 'string', `${what} should reject with the error text itself`);
        if (expected.error instanceof RegExp) assert.match(r.error, expected.error, what);
        else assert.equal(r.error, expected.error, what);
      }
    });
  });

  it('serves the main page for a router path', async () => {
    const r = await run.wd.inPage(async () => {
      const get = async (p) => {
        const res = await fetch(p);
        return { status: res.status, type: res.headers.get('content-type'), body: await res.text() };
      };
      return { route: await get('/servers/abc'), module: await get('/assets/no-such-module-12345678.js'), index: await get('/index.html') };
    });
    assert.ok(r.index.body.includes('<title>Corvel</title>'));
    for (const [what, got] of [['router path', r.route], ['missing module', r.module]]) {
      assert.equal(got.status, 200, what);
      assert.match(got.type ?? '', /^text\/html/, what);
      assert.equal(got.body, r.index.body, what);
    }

    // A path the signed-out root shows as it is (a server path would leave for the preview).
    await run.wd.navigate('app://localhost/profile/abc');
    await run.waitLoaded();
    assert.equal(await run.wd.url(), 'app://localhost/profile/abc');
    assert.equal(await run.wd.title(), 'Corvel');
    assert.equal(await run.wd.inPage(() => document.contentType), 'text/html');
    assert.equal(await run.wd.inPage(() => window.__CORVEL_HOST__ && window.__CORVEL_HOST__.label), 'main');
    assert.equal(await run.wd.inPage(greet, 'route'), GREETING('route'));
    await run.wd.navigate('app://localhost/index.html');
    await run.waitLoaded();
  });

  it('refuses bridge requests without the view key, other than POST, or from a foreign origin', async (t) => {
    let key = await run.wd.inPage(captureKey);
    if (key) {
      // Control: the same raw request with the view's own key is answered.
      const ok = await run.wd.inPage(rawCall, `ipc://localhost/greet?k=${key}`, 'POST', '{"name":"raw"}');
      assert.equal(ok.status, 200, `control call: ${JSON.stringify(ok)}`);
      assert.equal(JSON.parse(ok.body), GREETING('raw'));
    } else {
      t.diagnostic('the page cannot see its bridge key; foreign-origin calls use a made-up key');
      key = '0123456789abcdef0123456789abcdef';
    }
    const wrong = key.replace(/./, (c) => (c === '0' ? '1' : '0'));
    const fromPage = [
      ['wrong key', `ipc://localhost/greet?k=${wrong}`, 'POST'],
      ['no key', 'ipc://localhost/greet', 'POST'],
      ['empty key', 'ipc://localhost/greet?k=', 'POST'],
      ['GET with the key', `ipc://localhost/greet?k=${key}`, 'GET'],
    ];
    for (const [what, url, method] of fromPage) {
      const r = await run.wd.inPage(rawCall, url, method, '{"name":"x"}');
      assert.ok(refused(r), `${what}: ${JSON.stringify(r)}`);
    }
    const framed = await run.wd.inPage(callFromDataFrame, `ipc://localhost/greet?k=${key}`, '{"name":"x"}');
    assert.ok(!framed.timedOut, 'the data: frame answered');
    assert.ok(refused(framed), `data: frame with the key: ${JSON.stringify(framed)}`);

    // Refused calls do not run: closing requests like these would end the program.
    await run.wd.inPage(rawCall, `ipc://localhost/handle_close_request?k=${wrong}`, 'POST', '{}');
    await run.wd.inPage(callFromDataFrame, `ipc://localhost/handle_close_request?k=${key}`, '{}');
    // The program must not end: a real wait, since a refused call leaves no sign.
    await sleep(500);
    assert.ok(run.alive(), 'a refused handle_close_request ended the program');
    assert.equal(await run.wd.inPage(greet, 'after'), GREETING('after'));

    // Only the top frame of an app:// page gets the bridge object.
    assert.equal(await run.wd.inPage(frameSeesHost, 'src', 'app://localhost/index.html'), 'undefined');
    assert.equal(await run.wd.inPage(frameSeesHost, 'srcdoc', '<p>child</p>'), 'undefined');
  });

  it('keeps at least 800×600 when asked for less, and resizes above it', async () => {
    assert.deepEqual(await x.minSize(desk, win), { width: 800, height: 600 });
    for (const [w, h, want] of [
      [600, 400, { width: 800, height: 600 }],
      [1000, 700, { width: 1000, height: 700 }],
      [799, 900, { width: 800, height: 900 }],
    ]) {
      await x.requestSize(desk, win, w, h);
      const g = await waitFor(
        async () => {
          const g = await x.geometry(desk, win);
          return g.width === want.width && g.height === want.height && g;
        },
        { timeoutMs: 5_000, what: `the window at ${want.width}×${want.height} after asking ${w}×${h}` },
      ).catch(async (e) => {
        e.message += ` (now ${JSON.stringify(await x.geometry(desk, win))})`;
        throw e;
      });
      assert.ok(g);
      const inner = await waitFor(
        async () => {
          const [iw, ih] = await run.wd.inPage(() => [innerWidth, innerHeight]);
          return iw === want.width && ih === want.height && [iw, ih];
        },
        { timeoutMs: 5_000, what: 'the page to follow the window size' },
      );
      assert.deepEqual(inner, [want.width, want.height]);
    }
  });

  it('handle_close_request prints the custom close line and exits 0', async () => {
    const children = await descendants(run.pid);
    await requestClose(run);
    assert.equal(await run.waitExit(15_000), 0);
    const out = await run.stdout();
    assert.ok(out.includes('[Desktop] Custom close → exiting app\n'), `stdout: ${JSON.stringify(out)}`);
    assert.ok(!out.includes('Main window closed'), `stdout: ${JSON.stringify(out)}`);
    assert.ok(await waitGone(children, 10_000), 'the WebKit processes outlived the program');
  });
});
