// The packed test AppImage as a user runs it: its AppDir, a driven run through FUSE from a
// folder with a space in its name, a second launch, the exit status, extract-and-run without
// FUSE, and what is left once it ends.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFile, chmod, mkdir, readFile, writeFile, stat } from 'node:fs/promises';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { DesktopEnv, descendants, processName, processEnv, waitFor } from './lib/env.mjs';
import { launchDriven, launchDirect } from './lib/corvel.mjs';
import { invoke } from './lib/page.mjs';
import * as x from './lib/x11.mjs';
import { appImage, SKIP, runSync, corvelMounts, leftovers } from './lib/appimage.mjs';

const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..');

/**
 * The program's own process under the runtime (and AppRun, which execs it). A process in the
 * middle of its exec has the new name before its environment, so it counts once APPDIR shows.
 */
async function programPid(runtimePid) {
  return waitFor(
    async () => {
      for (const p of [runtimePid, ...(await descendants(runtimePid))]) {
        if ((await processName(p)) === 'corvel' && (await processEnv(p).catch(() => ({}))).APPDIR) return p;
      }
      return null;
    },
    { timeoutMs: 30_000, what: 'the program under the runtime' },
  );
}

async function listenForLinks() {
  const h = window.__CORVEL_HOST__;
  window.__links = [];
  const id = h.__register('deep-link://new-url', (e) => window.__links.push(e.payload));
  await h.invoke('plugin:event|listen', { event: 'deep-link://new-url', handler: id });
  return true;
}

/** A copy of the image in the desktop's folder, in a folder whose name holds a space. */
async function placeImage(desk) {
  const folder = join(desk.root, 'my apps');
  await mkdir(folder, { recursive: true });
  const file = join(folder, 'Corvel.AppImage');
  await copyFile(appImage(), file);
  await chmod(file, 0o755);
  return file;
}

describe('the packed AppImage', { skip: !appImage() && SKIP, timeout: 400_000 }, () => {
  it('its AppDir: desktop entry, metainfo, icons, bundled libraries found by RUNPATH, and a runtime that needs only the C library', async () => {
    const desk = await DesktopEnv.create({ name: 'appdir', wm: false });
    try {
      assert.equal(runSync(appImage(), ['--appimage-extract'], { cwd: desk.root }).status, 0);
      const app = join(desk.root, 'squashfs-root');
      for (const entry of ['corvel.desktop', 'usr/share/applications/corvel.desktop']) {
        const r = runSync('desktop-file-validate', [join(app, entry)]);
        assert.equal(r.status, 0, `${entry}: ${r.stdout}${r.stderr}`);
        const text = await readFile(join(app, entry), 'utf8');
        for (const line of ['Name=Corvel', 'Exec=corvel %U', 'Icon=corvel', 'Categories=Network;InstantMessaging;Chat;',
          'MimeType=x-scheme-handler/corvel;', 'StartupWMClass=Corvel']) assert.ok(text.split('\n').includes(line), `${entry}: ${line}`);
      }
      const meta = join(app, 'usr/share/metainfo/com.corvel.app.metainfo.xml');
      const v = runSync('appstreamcli', ['validate', '--no-net', meta]);
      assert.equal(v.status, 0, v.stdout + v.stderr);
      assert.match(await readFile(meta, 'utf8'), /<launchable type="desktop-id">corvel\.desktop<\/launchable>/);

      const png = await readFile(join(app, '.DirIcon'));
      assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [256, 256], '.DirIcon (corvel.png) is 256 x 256');
      assert.deepEqual(await readFile(join(app, 'corvel.png')), png);
      for (const size of ['32x32', '128x128', '256x256', '512x512']) {
        const icon = await readFile(join(app, `usr/share/icons/hicolor/${size}/apps/corvel.png`));
        assert.equal(`${icon.readUInt32BE(16)}x${icon.readUInt32BE(20)}`, size);
      }

      const listed = (await readFile(join(repo, 'packaging/appimage/bundled-libs.txt'), 'utf8'))
        .split('\n').filter((l) => l && !l.startsWith('#')).map((l) => l.split(/\s+/)[0]).sort();
      assert.deepEqual(runSync('ls', [join(app, 'usr/lib')]).stdout.split('\n').filter(Boolean).sort(), listed);
      const exe = join(app, 'usr/bin/corvel');
      assert.match(runSync('readelf', ['-d', exe]).stdout, /\(RUNPATH\)\s+Library runpath: \[\$ORIGIN\/\.\.\/lib\]/);
      // Every library resolves; each bundled one is found beside the one that needs it (a
      // library the system's own stack loads first may come from there on this machine).
      const resolved = (file) => {
        const out = runSync('ldd', [file]).stdout;
        assert.doesNotMatch(out, /not found/, file);
        return Object.fromEntries([...out.matchAll(/^\s*(\S+) => (\S+)/gm)].map((m) => [m[1], m[2]]));
      };
      const needs = (file) => [...runSync('readelf', ['-d', file]).stdout.matchAll(/\(NEEDED\)\s+Shared library: \[([^\]]+)\]/g)].map((m) => m[1]);
      for (const file of [exe, ...listed.map((l) => join(app, 'usr/lib', l))]) {
        const where = resolved(file);
        for (const lib of needs(file).filter((n) => listed.includes(n))) {
          assert.equal(where[lib].replace('/usr/bin/../lib/', '/usr/lib/'), join(app, 'usr/lib', lib), `${file} finds ${lib} in the image`);
        }
        if (file !== exe) assert.match(runSync('readelf', ['-d', file]).stdout, /\(RUNPATH\)\s+Library runpath: \[\$ORIGIN\]/, file);
      }
      assert.doesNotMatch(await readFile(join(app, 'AppRun'), 'utf8'), /LD_LIBRARY_PATH|\bcd\b/);

      const rt = join(desk.root, 'runtime');
      const offset = Number(runSync(appImage(), ['--appimage-offset']).stdout);
      await writeFile(rt, (await readFile(appImage())).subarray(0, offset));
      const needed = runSync('readelf', ['-d', rt]).stdout.match(/\(NEEDED\)\s+Shared library: \[[^\]]+\]/g);
      assert.deepEqual(needed.map((l) => l.replace(/.*\[(.*)\]/, '$1')), ['libc.so.6']);
      const head = (await readFile(appImage())).subarray(8, 11);
      assert.deepEqual([...head], [0x41, 0x49, 0x02], 'AI 2 at offset 8');
    } finally {
      await desk.teardown();
    }
  });

  describe('a driven run through FUSE', () => {
    let desk, image, first, pid, tmp;

    before(async () => {
      desk = await DesktopEnv.create({ name: 'appimage' });
      image = await placeImage(desk);
      tmp = join(desk.root, 'tmp');
      await mkdir(tmp);
      first = await launchDriven(desk, image, { args: ['--automation', 'corvel://invite/abc'], env: { TMPDIR: tmp } });
      await first.waitLoaded(60_000);
      pid = await programPid(first.pid);
      assert.equal(await first.wd.inPage(listenForLinks), true);
    }, { timeout: 120_000 });

    after(async () => {
      await first?.close().catch(() => {});
      await desk?.teardown();
    });

    it('runs from the mounted image, sees APPIMAGE and APPDIR, installs its own updates and shows its window', async () => {
      const env = await processEnv(pid);
      assert.equal(env.APPIMAGE, image);
      assert.match(env.APPDIR, new RegExp(`^${desk.dirs.runtime}/\\.corvel-mount-\\w{6}$`));
      assert.ok((await corvelMounts(desk.root, pid)).includes(env.APPDIR), 'APPDIR is a FUSE mount of the runtime');
      assert.equal(env.LD_LIBRARY_PATH, undefined);
      assert.equal(await readFile(`/proc/${pid}/cmdline`, 'utf8').then((s) => s.split('\0')[0]), 'corvel');
      const status = await invoke(first, 'get_update_status');
      assert.equal(status.value.manualOnly, false, 'install_kind: self-installing');
      assert.equal(status.value.needsAdmin, false);
      assert.deepEqual(await invoke(first, 'plugin:app|version'), { ok: true, value: '1.7.21' });
      assert.deepEqual(await invoke(first, 'plugin:deep-link|get_current'), { ok: true, value: ['corvel://invite/abc'] });
      const win = await x.waitForWindow(desk, pid, { title: 'Corvel' });
      assert.ok((await x.geometry(desk, win)).width >= 800);
    });

    it("the autostart entry starts the image itself", async () => {
      assert.deepEqual(await invoke(first, 'set_autostart_enabled', { enabled: true }), { ok: true, value: null });
      const entry = await readFile(join(desk.dirs.config, 'autostart', 'corvel.desktop'), 'utf8');
      assert.ok(entry.split('\n').includes(`Exec="${image}"`), entry);
      await invoke(first, 'set_autostart_enabled', { enabled: false });
    });

    it('a second launch of the image hands its link to the first and ends with 0', async () => {
      const second = launchDirect(desk, image, { args: ['corvel://dm/42'], env: { TMPDIR: tmp } });
      assert.equal((await second.waitExit(30_000)).code, 0, second.stderr);
      await waitFor(async () => (await first.wd.inPage(() => window.__links)).length === 1, { what: 'the link' });
      assert.deepEqual(await first.wd.inPage(() => window.__links), [['corvel://dm/42']]);
    });

    it("the program's exit status comes back through the runtime, and the mount goes", async () => {
      const appdir = (await processEnv(pid)).APPDIR;
      first.wd.inPage(() => window.__CORVEL_HOST__.invoke('plugin:process|exit', { code: 3 })).catch(() => {});
      assert.equal(await first.waitExit(30_000), 3);
      assert.ok(!(await corvelMounts(desk.root)).includes(appdir));
      assert.deepEqual(await leftovers(desk.dirs.runtime, tmp), []);
    });
  });

  it('without FUSE it extracts and runs; a killed program or SIGTERM to the runtime leaves nothing behind', async () => {
    const desk = await DesktopEnv.create({ name: 'appimage-nofuse' });
    try {
      const image = await placeImage(desk);
      const tmp = join(desk.root, 'tmp');
      await mkdir(tmp);
      const noFuse = ['-m', 'sh', '-c', 'mount --bind /dev/null /dev/fuse && exec "$0" "$@"', image];
      // Killed: the runtime reports the signal and removes its copy.
      const killedRun = desk.spawn('unshare', noFuse, { name: 'corvel-nofuse', env: { TMPDIR: tmp } });
      let pid = await programPid(killedRun.pid);
      const env = await processEnv(pid);
      assert.match(env.APPDIR, new RegExp(`^${tmp}/\\.corvel-run-\\w{6}$`));
      assert.equal(env.APPIMAGE, image);
      assert.deepEqual(await corvelMounts(desk.root, pid), [], 'no FUSE mount: extracted');
      await x.waitForWindow(desk, pid, { title: 'Corvel' });
      process.kill(pid, 'SIGKILL');
      assert.equal((await killedRun.waitExit(30_000)).code, 137);
      assert.deepEqual(await leftovers(desk.dirs.runtime, tmp), []);

      // Through FUSE, SIGTERM to the runtime alone: it passes it on, waits, then unmounts.
      const prog = launchDirect(desk, image, { env: { TMPDIR: tmp } });
      pid = await programPid(prog.pid);
      await x.waitForWindow(desk, pid, { title: 'Corvel' });
      assert.equal((await corvelMounts(desk.root, pid)).length, 1);
      process.kill(prog.pid, 'SIGTERM');
      const end = await prog.waitExit(30_000);
      assert.equal(end.signal, null);
      assert.deepEqual(await corvelMounts(desk.root), []);
      assert.deepEqual(await leftovers(desk.dirs.runtime, tmp), []);
    } finally {
      await desk.teardown();
    }
  });
});
