// Game activity with the real program: a process that the detectable-games database knows
// starts, the signed-in page's poll finds it through the real scanner and reports it to the
// platform, and once it ends the next poll withdraws it.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, copyFile, chmod } from 'node:fs/promises';
import { join, dirname } from 'node:path';
import { DesktopEnv, waitFor } from './lib/env.mjs';
import { corvelBin, launchDriven } from './lib/corvel.mjs';
import { signInThroughPage } from './lib/page.mjs';
import { startPlatform } from './lib/platform.mjs';
import { DEMO } from '../platform/fixtures/world.mjs';
import { URLS } from '../platform/ports.mjs';

const control = async (path) => (await fetch(`${URLS.control}${path}`)).json();
const activityRequests = async () => (await control(`/requests?route=${encodeURIComponent('/api/users/activity')}`)).map((r) => ({ method: r.method, body: r.body }));

describe('game activity (real program, signed in)', { timeout: 300_000 }, () => {
  let platform;
  let desk;
  let app;

  before(
    async () => {
      platform = await startPlatform();
      desk = await DesktopEnv.create({ name: 'activity' });
      app = await launchDriven(desk, corvelBin());
      await app.waitLoaded();
      await signInThroughPage(app, DEMO);
    },
    { timeout: 120_000 },
  );

  after(async () => {
    await app?.close().catch(() => {});
    await desk?.teardown();
    await platform?.stop();
  });

  it('a running game is reported by the poll and withdrawn after it ends', async () => {
    const exe = join(desk.home, '.steam/steam/steamapps/common/Factorio/bin/x64/factorio');
    await mkdir(dirname(exe), { recursive: true });
    await copyFile('/bin/sleep', exe);
    await chmod(exe, 0o755);
    const game = desk.spawn(exe, ['300']);
    let stopped = false;
    try {
      // The first poll ran at sign-in, before the game; the next comes within 30 s.
      await waitFor(async () => (await activityRequests()).length > 0, { timeoutMs: 40_000, intervalMs: 250, what: 'the activity post' });
      assert.deepEqual(await activityRequests(), [
        { method: 'POST', body: { name: 'Factorio', type: 'playing', appId: '1200000000000000017', iconHash: '', details: '', state: '' } },
      ]);
      const stored = await control('/activity/of?userId=u_demo');
      assert.equal(stored.activityName, 'Factorio');
      await game.stop();
      stopped = true;
      await waitFor(async () => (await activityRequests()).length > 1, { timeoutMs: 40_000, intervalMs: 250, what: 'the withdrawal' });
      assert.deepEqual((await activityRequests()).map((r) => r.method), ['POST', 'DELETE']);
      assert.equal((await control('/activity/of?userId=u_demo')).activityName, null);
    } finally {
      if (!stopped) await game.stop();
    }
  });
});
