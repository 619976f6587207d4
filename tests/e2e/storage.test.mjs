// The web view's storage outlives the process: two runs in the same HOME, the first ended
// the way a user ends it (the window manager's close). WebKit keeps document.cookie off for
// pages of a non-network scheme such as app://, so the cookie is the kind the web client
// really keeps: one a server sets on a credentialed request, sent back in the next run.
import { createServer } from 'node:http';
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readdir } from 'node:fs/promises';
import { join } from 'node:path';
import { randomBytes } from 'node:crypto';
import { DesktopEnv, descendants } from './lib/env.mjs';
import { corvelBin, launchDriven, waitGone } from './lib/corvel.mjs';
import * as x from './lib/x11.mjs';

describe('storage across a restart', { timeout: 240_000 }, () => {
  const token = randomBytes(6).toString('hex');
  let desk;
  let written;
  let read;
  let server;
  const cookiesSeen = [];

  before(
    async () => {
      // A stand-in for a platform server: sets a persistent cookie, and reports the cookies it gets.
      server = createServer((req, res) => {
        const cors = { 'access-control-allow-origin': req.headers.origin ?? '*', 'access-control-allow-credentials': 'true' };
        if (req.url.startsWith('/set')) {
          res.writeHead(200, { ...cors, 'set-cookie': `corvel_e2e=${token}; Max-Age=86400; Path=/` });
        } else {
          cookiesSeen.push(req.headers.cookie ?? '');
          res.writeHead(200, cors);
        }
        res.end(req.headers.cookie ?? '');
      });
      await new Promise((r) => server.listen(0, '127.0.0.1', r));
      const base = `http://127.0.0.1:${server.address().port}`;
      const send = async (url) => (await fetch(url, { credentials: 'include' })).text();
      desk = await DesktopEnv.create({ name: 'storage' });
      const first = await launchDriven(desk, corvelBin());
      try {
        await first.waitLoaded();
        written = await first.wd.inPage((value) => {
          localStorage.setItem('corvel-e2e', value);
          return { stored: localStorage.getItem('corvel-e2e') };
        }, token);
        await first.wd.inPage(send, `${base}/set`);
        written.cookie = await first.wd.inPage(send, `${base}/echo`);
        const win = await x.waitForWindow(desk, first.pid);
        const children = await descendants(first.pid);
        await x.closeByWindowManager(desk, win);
        assert.equal(await first.waitExit(15_000), 0, `stderr: ${await first.stderr()}`);
        assert.ok(await waitGone(children, 10_000), 'the WebKit processes outlived the program');
      } finally {
        await first.close();
      }
      const second = await launchDriven(desk, corvelBin());
      try {
        await second.waitLoaded();
        read = await second.wd.inPage(() => ({ stored: localStorage.getItem('corvel-e2e') }));
        read.cookie = await second.wd.inPage(send, `${base}/echo`);
      } finally {
        await second.close();
      }
    },
    { timeout: 180_000 },
  );

  after(async () => {
    await desk?.teardown();
    server?.close();
  });

  it('keeps the website data under $XDG_DATA_HOME/com.corvel.app', async () => {
    const kept = await readdir(join(desk.dirs.data, 'com.corvel.app')).catch(() => []);
    assert.ok(kept.length > 0, `nothing in ${join(desk.dirs.data, 'com.corvel.app')}`);
  });

  it('reads back a localStorage value written in the previous run', () => {
    assert.equal(written.stored, token);
    assert.equal(read.stored, token);
  });

  it('sends back after the restart a cookie a server set in the previous run', () => {
    assert.ok(written.cookie.includes(`corvel_e2e=${token}`), `cookies sent in the same run: ${JSON.stringify(cookiesSeen)}`);
    assert.ok(read.cookie.includes(`corvel_e2e=${token}`), `cookies sent after the restart: ${JSON.stringify(cookiesSeen)}`);
  });
});
