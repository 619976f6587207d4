// The web view's storage outlives the process: two runs in the same HOME.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readdir } from 'node:fs/promises';
import { join } from 'node:path';
import { randomBytes } from 'node:crypto';
import { DesktopEnv, descendants } from './lib/env.mjs';
import { corvelBin, launchDriven, waitGone } from './lib/corvel.mjs';
import * as x from './lib/x11.mjs';

describe('storage across a restart', { timeout: 240_000 }, () => {
  let desk;
  before(async () => (desk = await DesktopEnv.create({ name: 'storage' })), { timeout: 60_000 });
  after(async () => desk?.teardown());

  it('reads back a localStorage value and a cookie written in the previous run', async () => {
    const token = randomBytes(6).toString('hex');

    const first = await launchDriven(desk, corvelBin());
    let written;
    try {
      await first.waitLoaded();
      written = await first.wd.execute(
        `const [token] = arguments;
         localStorage.setItem('corvel-e2e', token);
         document.cookie = 'corvel_e2e=' + token + '; max-age=86400; path=/';
         return { stored: localStorage.getItem('corvel-e2e'), cookie: document.cookie };`,
        token,
      );
      // An orderly end, as a user closing the window.
      const win = await x.waitForWindow(desk, first.pid);
      const children = await descendants(first.pid);
      await x.closeByWindowManager(desk, win);
      assert.equal(await first.waitExit(15_000), 0, `stderr: ${await first.stderr()}`);
      assert.ok(await waitGone(children, 10_000), 'the WebKit processes outlived the program');
    } finally {
      await first.close();
    }
    assert.equal(written.stored, token);
    assert.ok(written.cookie.includes(`corvel_e2e=${token}`), `cookie in the first run: ${JSON.stringify(written.cookie)}`);

    const kept = await readdir(join(desk.dirs.data, 'com.corvel.app')).catch(() => []);
    assert.ok(kept.length > 0, 'website data is kept under $XDG_DATA_HOME/com.corvel.app');

    const second = await launchDriven(desk, corvelBin());
    try {
      await second.waitLoaded();
      const read = await second.wd.execute(
        "return { stored: localStorage.getItem('corvel-e2e'), cookie: document.cookie }",
      );
      assert.equal(read.stored, token, 'localStorage after the restart');
      assert.ok(read.cookie.includes(`corvel_e2e=${token}`), `cookie after the restart: ${JSON.stringify(read.cookie)}`);
    } finally {
      await second.close();
    }
  });
});
