// The web view's storage outlives the process: two runs in the same HOME, the first ended
// the way a user ends it (the window manager's close).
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

  before(
    async () => {
      desk = await DesktopEnv.create({ name: 'storage' });
      const first = await launchDriven(desk, corvelBin());
      try {
        await first.waitLoaded();
        written = await first.wd.execute(
          `const [token] = arguments;
           localStorage.setItem('corvel-e2e', token);
           document.cookie = 'corvel_e2e=' + token + '; max-age=86400; path=/';
           return { stored: localStorage.getItem('corvel-e2e'), cookie: document.cookie };`,
          token,
        );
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
        read = await second.wd.execute("return { stored: localStorage.getItem('corvel-e2e'), cookie: document.cookie }");
      } finally {
        await second.close();
      }
    },
    { timeout: 180_000 },
  );

  after(async () => desk?.teardown());

  it('keeps the website data under $XDG_DATA_HOME/com.corvel.app', async () => {
    const kept = await readdir(join(desk.dirs.data, 'com.corvel.app')).catch(() => []);
    assert.ok(kept.length > 0, `nothing in ${join(desk.dirs.data, 'com.corvel.app')}`);
  });

  it('reads back a localStorage value written in the previous run', () => {
    assert.equal(written.stored, token);
    assert.equal(read.stored, token);
  });

  it('reads back a cookie written in the previous run', () => {
    assert.ok(written.cookie.includes(`corvel_e2e=${token}`), `document.cookie right after writing it: ${JSON.stringify(written.cookie)}`);
    assert.ok(read.cookie.includes(`corvel_e2e=${token}`), `document.cookie after the restart: ${JSON.stringify(read.cookie)}`);
  });
});
