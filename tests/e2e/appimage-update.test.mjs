// Self-update through a real image: the packed test AppImage of version N finds the packed
// image of N+1 on the test update server's stable channel, replaces itself in place and
// restarts into it; a tampered image is refused and the old one still starts.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFile, chmod, mkdir, readFile, stat } from 'node:fs/promises';
import { createHash } from 'node:crypto';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { DesktopEnv, descendants, processName, processEnv, waitFor, run } from './lib/env.mjs';
import { launchDriven, launchDirect, whereItStands } from './lib/corvel.mjs';
import { invoke } from './lib/page.mjs';
import { appImage, nextAppImage, SKIP, corvelMounts, endRuntime } from './lib/appimage.mjs';
import { startServer, CERT, UPDATE_KEY, MANIFEST } from './lib/update-server.mjs';
import { URLS } from '../platform/ports.mjs';

const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const STABLE = join(repo, 'tests/updater-server/stable.py');
const RUNNING = '1.7.21';
const NEXT = process.env.CORVEL_APPIMAGE_NEXT_VERSION ?? '1.7.22';
const sha = async (file) => createHash('sha256').update(await readFile(file)).digest('hex');

async function putOnStable(root, image, version, { tamper = false } = {}) {
  const args = [STABLE, '--root', root, '--image', image, '--version', version, '--key', UPDATE_KEY, '--base', URLS.update];
  await run('python3', tamper ? [...args, '--tamper'] : args, { env: { PATH: process.env.PATH }, timeoutMs: 60_000 });
}

/**
 * The pids of the program processes ('corvel') under pid, with their APPDIR. A process in the
 * middle of its exec has the new name before its environment, so one without APPDIR waits.
 */
async function programs(pid) {
  const out = [];
  for (const p of await descendants(pid)) {
    if ((await processName(p)) !== 'corvel') continue;
    const env = await processEnv(p).catch(() => null);
    if (env?.APPDIR) out.push({ pid: p, appdir: env.APPDIR });
  }
  return out;
}

const skip = (!appImage() || !nextAppImage()) && `${SKIP}, and its next version (CORVEL_APPIMAGE_NEXT)`;

describe('self-update through the AppImage', { skip, timeout: 400_000 }, () => {
  let desk, root, server, image, tmp;

  before(async () => {
    desk = await DesktopEnv.create({ name: 'appimage-update' });
    root = join(desk.root, 'server');
    server = await startServer(desk, root);
    await mkdir(join(desk.root, 'apps'));
    image = join(desk.root, 'apps', 'Corvel.AppImage');
    await copyFile(appImage(), image);
    await chmod(image, 0o750);
    tmp = join(desk.root, 'tmp');
    await mkdir(tmp);
  }, { timeout: 60_000 });

  after(async () => {
    await server?.stop();
    await desk?.teardown();
  });

  it('a tampered image of the next version is refused; the old image is kept and still starts', async () => {
    await putOnStable(root, nextAppImage(), NEXT, { tamper: true });
    const before = await sha(image);
    const prog = launchDirect(desk, image, { env: { SSL_CERT_FILE: CERT, TMPDIR: tmp } });
    await waitFor(() => /\[Updater\]/.test(prog.stderr) && /signature/i.test(prog.stderr), {
      timeoutMs: 120_000,
      what: 'the refused download',
    });
    await endRuntime(prog);
    assert.equal(await sha(image), before, 'the image is unchanged');

    const again = await launchDriven(desk, image, { env: { SSL_CERT_FILE: CERT, TMPDIR: tmp } });
    try {
      await again.waitLoaded(60_000);
      assert.deepEqual(await invoke(again, 'plugin:app|version'), { ok: true, value: RUNNING });
    } finally {
      await again.close();
    }
  });

  it('version N replaces its image with N+1 in place (mode kept), restarts into it, and the new image answers N+1', async () => {
    await putOnStable(root, nextAppImage(), NEXT);
    const prog = launchDirect(desk, image, { env: { SSL_CERT_FILE: CERT, TMPDIR: tmp } });
    const first = await waitFor(async () => (await programs(prog.pid))[0], { timeoutMs: 30_000, what: 'the program' });
    // The restart execs $APPIMAGE: a new runtime with its own mount, under the old one.
    const restarted = await waitFor(
      async () =>
        (await programs(prog.pid)).find((p) => p.appdir !== first.appdir) ??
        (!prog.running && Promise.reject(new Error(`the program ended without a restart: ${JSON.stringify(prog.exit)}`))),
      { timeoutMs: 180_000, intervalMs: 250, what: 'the restart into the new image' },
    ).catch(async (e) => {
      const all = [prog.pid, ...(await descendants(prog.pid))];
      const stands = await Promise.all(all.map(async (p) => `${await processName(p).catch(() => '?')} ${await whereItStands(p)}`));
      e.message += `\nstdout: ${prog.stdout}\nstderr: ${prog.stderr}\n${stands.join('\n')}`;
      throw e;
    });
    assert.equal(await sha(image), await sha(nextAppImage()), 'the image file is the new one');
    assert.equal((await stat(image)).mode & 0o7777, 0o750, 'mode kept');
    assert.ok((await corvelMounts(desk.root, restarted.pid)).includes(restarted.appdir));
    // The new version checks too and finds nothing newer.
    const manifestHits = async () => (await readFile(join(root, 'requests.log'), 'utf8')).split('\n').filter((l) => l === `GET ${MANIFEST}`).length;
    await waitFor(async () => (await manifestHits()) >= 2, { timeoutMs: 60_000, what: "the new version's launch check" });
    await endRuntime(prog);
    assert.deepEqual(await corvelMounts(desk.root), [], 'both mounts gone');

    const driven = await launchDriven(desk, image, { env: { SSL_CERT_FILE: CERT, TMPDIR: tmp } });
    try {
      await driven.waitLoaded(60_000);
      assert.deepEqual(await invoke(driven, 'plugin:app|version'), { ok: true, value: NEXT });
    } finally {
      await driven.close();
    }
  });
});
