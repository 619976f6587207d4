// The title strip's update indicator in the real program: once the host has downloaded an
// update from the local update server, a click on the indicator installs it and restarts.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { DesktopEnv, waitFor } from './lib/env.mjs';
import { launchDriven, selfInstallingBin } from './lib/corvel.mjs';
import { invoke, splashGone } from './lib/page.mjs';
import { startServer, offer, appImage, CERT } from './lib/update-server.mjs';

const RUNNING = '1.7.21';
const NEWER = '1.7.22';

/** Page code: the indicator's label, text and state, or null while it is hidden. */
const indicator = () => {
  const b = document.querySelector('.title-strip .update-indicator');
  return b && { label: b.getAttribute('aria-label'), text: b.textContent, disabled: b.disabled };
};

describe('update indicator on the real window', { timeout: 240_000 }, () => {
  let desk;
  let server;
  let app;

  before(async () => {
    desk = await DesktopEnv.create({ name: 'update-indicator' });
    server = await startServer(desk, join(desk.root, 'server'));
  }, { timeout: 60_000 });

  after(async () => {
    await app?.close();
    await server?.stop();
    await desk?.teardown();
  });

  it('shows up once an update is downloaded and restarts into it when clicked', async () => {
    const root = join(desk.root, 'server');
    await offer(root, RUNNING);
    const image = await appImage(desk);
    const startLog = join(desk.root, 'restarted.log');
    app = await launchDriven(desk, await selfInstallingBin(desk), { env: { APPIMAGE: image, SSL_CERT_FILE: CERT } });
    await app.waitLoaded();
    await waitFor(async () => (await invoke(app, 'get_update_status')).value?.state === 'current', { timeoutMs: 30_000, what: 'the launch check' });
    await splashGone(app);
    assert.equal(await app.wd.inPage(indicator), null, 'no indicator while current');

    const pkg = `#!/bin/sh\nprintf 'started %s\\n' "$*" >>'${startLog}'\nexit 0\n`;
    await offer(root, NEWER, { pkg });
    // The host reports the download through its status event; the page follows it.
    assert.deepEqual(await invoke(app, 'check_for_update_now'), { ok: true, value: null });
    const shown = await waitFor(() => app.wd.inPage(indicator), { timeoutMs: 20_000, what: 'the indicator' });
    assert.deepEqual(shown, { label: `Restart to update to ${NEWER}`, text: 'Update ready · Restart', disabled: false });

    // The click's install call never answers: the program restarts into the new version.
    await app.wd.inPage(() => {
      document.querySelector('.title-strip .update-indicator').click();
      return true;
    });
    const log = await waitFor(() => readFile(startLog, 'utf8').catch(() => ''), { timeoutMs: 20_000, what: 'the restarted program' });
    assert.match(log, /^started /);
    assert.equal(await readFile(image, 'utf8'), pkg);
    assert.equal(await app.waitExit(15_000), 0);
  });
});
