// Where a page's own script can send the main window: a top-level navigation away from the
// program's pages goes to the desktop's browser, as a followed link does, and the page stays
// as it was; a frame inside the page still loads what it is given.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { DesktopEnv, freePort, waitFor } from './lib/env.mjs';
import { corvelBin, launchDriven } from './lib/corvel.mjs';
import { readText, stubOpener } from './lib/desktop.mjs';

describe('script navigations of the main window', { timeout: 300_000 }, () => {
  let desk, run, opened, server, origin, silent;
  const requests = [];

  before(async () => {
    // A reachable outside site: a navigation let through would show it.
    server = createServer((req, res) => {
      requests.push(req.url);
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end('<!doctype html><title>Outside</title><p>outside page</p>');
    });
    await new Promise((r) => server.listen(0, '127.0.0.1', r));
    origin = `http://127.0.0.1:${server.address().port}`;
    silent = `http://127.0.0.1:${await freePort()}`;
    desk = await DesktopEnv.create({ name: 'navigation' });
    const opener = await stubOpener(desk);
    opened = opener.opened;
    run = await launchDriven(desk, corvelBin(), { env: opener.env });
    await run.waitLoaded();
  }, { timeout: 120_000 });

  after(async () => {
    await run?.close();
    await desk?.teardown();
    server?.close();
  });

  const openedLines = async () => ((await readText(opened)) ?? '').split('\n').filter(Boolean);

  // A refresh element's navigation is scheduled, not started: a navigation refused just before it
  // may still be ending and take the scheduled one with it, so it goes first, on a settled page.
  const cases = [
    [
      'a refresh element',
      (u) => {
        const m = document.createElement('meta');
        m.httpEquiv = 'refresh';
        m.content = `0;url=${u}`;
        document.head.append(m);
      },
    ],
    ['an assignment to location', (u) => (location = u)],
    ['location.assign', (u) => location.assign(u)],
    ['location.replace', (u) => location.replace(u)],
    ['an assignment to top.location.href', (u) => (top.location.href = u)],
  ];

  // Nothing listens there in the test's network: the load fails instead of being answered.
  cases.push(['an assignment to location of an address that never answers', (u) => (location = u), () => silent]);

  for (const [what, navigate, site] of cases) {
    it(`${what} opens the web address in the browser and keeps the page`, async () => {
      const target = `${site?.() ?? origin}/away/${encodeURIComponent(what)}?x=1`;
      const before = (await openedLines()).length;
      const mark = `page-${Math.random()}`;
      await run.wd.inPage((m) => (window.__navMark = m), mark);
      await run.wd.inPage(new Function('u', `(${navigate.toString()})(u)`), target);
      await waitFor(async () => (await openedLines()).length > before, { timeoutMs: 15_000, what: `the opener to get ${target}` });
      assert.deepEqual((await openedLines()).slice(before), [target]);
      // Our page (its router may have moved on meanwhile), the same document and not a reload of it.
      assert.match(await run.wd.url(), /^app:\/\/localhost\//);
      assert.equal(await run.wd.inPage(() => window.__navMark), mark);
      assert.equal(await run.wd.inPage(() => typeof window.__CORVEL_HOST__?.invoke), 'function');
    });
  }

  it('lets a frame inside the page load a web address in the frame', async () => {
    const before = (await openedLines()).length;
    await run.wd.inPage((u) => {
      const f = document.createElement('iframe');
      f.src = u;
      f.id = 'nav-frame';
      document.body.append(f);
    }, `${origin}/framed`);
    await waitFor(() => requests.includes('/framed'), { timeoutMs: 15_000, what: 'the frame to load' });
    assert.match(await run.wd.url(), /^app:\/\/localhost\//);
    await run.wd.inPage(() => document.getElementById('nav-frame').remove());
    assert.equal((await openedLines()).length, before);
  });
});
