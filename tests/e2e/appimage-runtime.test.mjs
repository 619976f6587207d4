// The AppImage runtime on small images of its own: options, what AppRun is given, exit
// statuses, signals, the fall-back to extraction and its failures, and what it leaves behind.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, mkdir, writeFile, chmod, symlink, readFile, readlink, readdir, stat, lstat, rm, truncate, copyFile } from 'node:fs/promises';
import { spawn } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { appImage, SKIP, runSync, extractRuntime, packImage, corvelMounts, leftovers, makeDirs } from './lib/appimage.mjs';
import { waitFor } from './lib/env.mjs';

const APPRUN = `#!/bin/sh
printf 'APPDIR=%s\\nAPPIMAGE=%s\\nARGV0=%s\\nPWD=%s\\n' "$APPDIR" "$APPIMAGE" "$ARGV0" "$PWD"
for a in "$@"; do printf 'ARG=%s\\n' "$a"; done
if grep -q " - fuse.corvel " /proc/self/mountinfo && [ -f "$APPDIR/usr/share/hello" ]; then
  grep -c " $(printf %s "$APPDIR" | sed 's/ /\\\\040/g') .* - fuse.corvel " /proc/self/mountinfo | sed 's/^/FUSE=/'
else
  echo FUSE=0
fi
if [ -n "$WAIT_TERM" ]; then trap 'echo TERM; exit 7' TERM; echo ready > "$WAIT_TERM"; while :; do sleep 0.1; done; fi
[ -n "$KILL_SELF" ] && kill -"$KILL_SELF" $$
exit "\${CODE:-0}"
`;

/** key=value lines of AppRun's output; ARG lines as a list. */
function parse(stdout) {
  const out = { ARG: [] };
  for (const line of stdout.split('\n')) {
    const at = line.indexOf('=');
    if (at < 0) continue;
    const [k, v] = [line.slice(0, at), line.slice(at + 1)];
    if (k === 'ARG') out.ARG.push(v);
    else out[k] = v;
  }
  return out;
}

describe('the AppImage runtime', { skip: !appImage() && SKIP, timeout: 180_000 }, () => {
  let root, runtime, offset, image, noRun, runDir, tmpDir;
  const env = () => ({ XDG_RUNTIME_DIR: runDir, TMPDIR: tmpDir });
  const noFuse = (script) => ['-m', 'sh', '-c', `mount --bind /dev/null /dev/fuse && ${script}`];

  before(async () => {
    root = await mkdtemp(join(process.env.CORVEL_E2E_TMP ?? tmpdir(), 'corvel-runtime-'));
    ({ runtime, offset } = await extractRuntime(appImage(), join(root, 'runtime')));
    const app = join(root, 'AppDir');
    await makeDirs(join(app, 'usr/share'), join(app, 'ro'));
    await writeFile(join(app, 'AppRun'), APPRUN);
    await chmod(join(app, 'AppRun'), 0o755);
    await writeFile(join(app, 'usr/share/hello'), 'hello\n');
    await symlink('usr/share/hello', join(app, 'hello-link'));
    await writeFile(join(app, 'ro/file'), 'x');
    await chmod(join(app, 'ro'), 0o555);
    // The image sits in a folder whose name holds a space.
    await mkdir(join(root, 'my apps'));
    image = await packImage(runtime, app, join(root, 'my apps', 'Test.AppImage'));
    const bare = join(root, 'NoRun');
    await makeDirs(join(bare, 'usr'));
    noRun = await packImage(runtime, bare, join(root, 'NoRun.AppImage'));
    runDir = join(root, 'run');
    tmpDir = join(root, 'tmp');
    await makeDirs(runDir, tmpDir);
  });

  after(async () => {
    await chmod(join(root, 'AppDir/ro'), 0o755).catch(() => {});
    await rm(root, { recursive: true, force: true });
  });

  it('mounts the image, gives AppRun the image, the mount and every argument as given, and returns its status', async () => {
    const before = await stat(image);
    const cases = [
      { args: [], code: '0', status: 0 },
      { args: ['corvel://invite/abc', '--appimage-extract', 'two words'], code: '5', status: 5 },
      { args: ['--no-sandbox'], code: '0', status: 0, inherited: { APPIMAGE: '/elsewhere', APPDIR: '/elsewhere', ARGV0: 'x' } },
    ];
    for (const c of cases) {
      const r = runSync(image, c.args, { env: { ...env(), ...c.inherited, CODE: c.code }, cwd: root });
      assert.equal(r.status, c.status, r.stderr);
      const got = parse(r.stdout);
      assert.equal(got.FUSE, '1', `through FUSE: ${r.stdout}`);
      assert.equal(got.APPIMAGE, image);
      assert.match(got.APPDIR, new RegExp(`^${runDir}/\\.corvel-mount-\\w{6}$`));
      assert.equal(got.ARGV0, image);
      assert.equal(got.PWD, root, 'the working folder is kept');
      assert.deepEqual(got.ARG, c.args);
    }
    assert.deepEqual(await leftovers(runDir, tmpDir), []);
    assert.deepEqual(await corvelMounts(root), []);
    const after = await stat(image);
    assert.equal(after.mtimeMs, before.mtimeMs, 'the image is never written');
  });

  it('a signal that ends AppRun comes back as 128 + its number; SIGTERM to the runtime reaches AppRun and the mount goes', async () => {
    const killed = runSync(image, [], { env: { ...env(), KILL_SELF: 'KILL' } });
    assert.equal(killed.status, 128 + 9);

    for (const sig of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
      const ready = join(root, `ready-${sig}`);
      const child = spawn(image, [], { env: { PATH: process.env.PATH, ...env(), WAIT_TERM: ready } });
      let out = '';
      child.stdout.on('data', (d) => (out += d));
      const ended = new Promise((r) => child.on('exit', (code, signal) => r({ code, signal })));
      await waitFor(() => stat(ready).catch(() => null), { timeoutMs: 10_000, what: `AppRun waiting for ${sig}` });
      assert.equal((await corvelMounts(root)).length >= 1, true, 'mounted while running');
      child.kill(sig);
      // The shell's trap ends it with 7 after "TERM" for SIGTERM; the others end it by the signal.
      const { code, signal } = await ended;
      assert.equal(signal, null, 'the runtime never ends first, by the signal');
      if (sig === 'SIGTERM') {
        assert.equal(code, 7);
        assert.match(out, /\nTERM\n/);
      } else {
        assert.equal(code, 128 + { SIGINT: 2, SIGHUP: 1 }[sig]);
      }
    }
    assert.deepEqual(await corvelMounts(root), []);
    assert.deepEqual(await leftovers(runDir, tmpDir), []);
  });

  it('extracts and runs with the option, the variable or without FUSE, and removes the copy', async () => {
    const cases = [
      { what: 'option', cmd: image, args: ['--appimage-extract-and-run', 'corvel://x'], argsSeen: ['corvel://x'] },
      { what: 'variable', cmd: image, args: ['a'], env: { APPIMAGE_EXTRACT_AND_RUN: '1' }, argsSeen: ['a'] },
      { what: 'no FUSE', cmd: 'unshare', args: noFuse(`exec "${image}" b`), argsSeen: ['b'] },
    ];
    for (const c of cases) {
      const r = runSync(c.cmd, c.args, { env: { ...env(), ...c.env, CODE: '3' } });
      assert.equal(r.status, 3, `${c.what}: ${r.stderr}`);
      const got = parse(r.stdout);
      assert.equal(got.FUSE, '0', c.what);
      assert.match(got.APPDIR, new RegExp(`^${tmpDir}/\\.corvel-run-\\w{6}$`), c.what);
      assert.equal(got.APPIMAGE, image);
      assert.deepEqual(got.ARG, c.argsSeen, c.what);
      assert.equal(r.stderr, '', `${c.what}: the fall-back is silent`);
    }
    assert.deepEqual(await leftovers(runDir, tmpDir), []);
  });

  it('--appimage-extract writes squashfs-root/ (all, or the paths matching a pattern) with modes and links', async () => {
    const all = join(root, 'x-all');
    const some = join(root, 'x-some');
    await makeDirs(all, some);
    assert.equal(runSync(image, ['--appimage-extract'], { cwd: all }).status, 0);
    const sr = join(all, 'squashfs-root');
    assert.equal((await stat(join(sr, 'AppRun'))).mode & 0o777, 0o755);
    assert.equal((await stat(join(sr, 'ro'))).mode & 0o777, 0o555);
    assert.equal(await readlink(join(sr, 'hello-link')), 'usr/share/hello');
    assert.equal(await readFile(join(sr, 'hello-link'), 'utf8'), 'hello\n');
    assert.equal(runSync(image, ['--appimage-extract', 'usr/*'], { cwd: some }).status, 0);
    assert.equal(await readFile(join(some, 'squashfs-root/usr/share/hello'), 'utf8'), 'hello\n');
    assert.equal(await stat(join(some, 'squashfs-root/AppRun')).catch(() => null), null);
    await chmod(join(sr, 'ro'), 0o755);
  });

  it('--appimage-extract into a squashfs-root/ already there never writes through a link in it', async () => {
    // Each case lays out a link in a fresh folder, pointing to a folder outside it.
    const cases = [
      { what: 'the folder itself', link: 'squashfs-root' },
      { what: 'a folder on the way', link: 'squashfs-root/usr', dirs: ['squashfs-root'] },
      { what: 'a deeper folder on the way', link: 'squashfs-root/usr/share', dirs: ['squashfs-root/usr'] },
      { what: 'a folder of the image', link: 'squashfs-root/ro', dirs: ['squashfs-root'] },
      { what: 'a folder on the way of a pattern', link: 'squashfs-root/usr', dirs: ['squashfs-root'], pattern: 'usr/*' },
    ];
    for (const [i, c] of cases.entries()) {
      const here = join(root, `x-link-${i}`);
      const outside = join(root, `x-outside-${i}`);
      await makeDirs(here, outside, ...(c.dirs ?? []).map((d) => join(here, d)));
      await symlink(outside, join(here, c.link));
      const mode = (await stat(outside)).mode;
      const r = runSync(image, ['--appimage-extract', ...(c.pattern ? [c.pattern] : [])], { cwd: here });
      assert.equal(r.status, 1, `${c.what}: ${r.stderr}`);
      assert.equal(r.stderr, `corvel: cannot extract the image into squashfs-root/: ${c.link} is a symbolic link\n`, c.what);
      assert.deepEqual(await readdir(outside), [], `${c.what}: nothing written where the link points`);
      assert.equal((await stat(outside)).mode, mode, `${c.what}: the mode where the link points is kept`);
    }

    // A link at a file's or a link's own name is replaced, and a tree of an earlier extraction
    // is extracted over.
    const again = join(root, 'x-again');
    await makeDirs(again);
    assert.equal(runSync(image, ['--appimage-extract'], { cwd: again }).status, 0);
    const sr = join(again, 'squashfs-root');
    const target = join(root, 'x-again-target');
    await writeFile(target, 'keep\n');
    await rm(join(sr, 'usr/share/hello'));
    await symlink(target, join(sr, 'usr/share/hello'));
    await rm(join(sr, 'hello-link'));
    await symlink(target, join(sr, 'hello-link'));
    const r = runSync(image, ['--appimage-extract'], { cwd: again });
    assert.equal(r.status, 0, r.stderr);
    assert.equal(await readFile(target, 'utf8'), 'keep\n');
    assert.equal((await lstat(join(sr, 'usr/share/hello'))).isFile(), true);
    assert.equal(await readFile(join(sr, 'usr/share/hello'), 'utf8'), 'hello\n');
    assert.equal(await readlink(join(sr, 'hello-link')), 'usr/share/hello');
    await chmod(join(sr, 'ro'), 0o755);
  });

  it('the options and the failures, each with its line and status', async () => {
    const truncated = join(root, 'Truncated.AppImage');
    await copyFile(image, truncated);
    // Cut inside the image, past its superblock (which records the image's length at byte 40).
    const used = Number((await readFile(image)).readBigUInt64LE(offset + 40));
    await truncate(truncated, offset + Math.floor(used / 2));
    const roTmp = `mount --bind /tmp /tmp && mount -o remount,bind,ro /tmp && exec env -u TMPDIR "${image}"`;
    const cases = [
      { what: 'offset', cmd: image, args: ['--appimage-offset'], status: 0, stdout: `${offset}\n`, stderr: '' },
      { what: 'help', cmd: image, args: ['--appimage-help'], status: 0, out: /--appimage-extract-and-run/, stderr: '' },
      { what: 'unknown option', cmd: image, args: ['--appimage-mount'], status: 2, line: 'corvel: unknown option --appimage-mount (see --appimage-help)' },
      { what: 'truncated image', cmd: truncated, args: [], status: 1, line: new RegExp(`^corvel: the image in ${truncated} is truncated \\(\\d+ of \\d+ bytes\\)$`) },
      { what: 'no image at all', cmd: runtime, args: [], status: 1, line: `corvel: no image is appended to ${runtime}` },
      { what: 'no AppRun', cmd: noRun, args: [], status: 127, line: `corvel: the image in ${noRun} has no runnable AppRun` },
      { what: 'no FUSE, no writable temp folder', cmd: 'unshare', args: noFuse(roTmp), env: { TMPDIR: '' }, status: 1,
        line: /^corvel: no FUSE, and no writable temp folder to extract the image into \(\/tmp: .+\)$/ },
    ];
    for (const c of cases) {
      const r = runSync(c.cmd, c.args, { env: { XDG_RUNTIME_DIR: runDir, ...c.env } });
      assert.equal(r.status, c.status, `${c.what}: ${r.stdout}${r.stderr}`);
      if ('stdout' in c) assert.equal(r.stdout, c.stdout, c.what);
      if (c.out) assert.match(r.stdout, c.out, c.what);
      if ('stderr' in c) assert.equal(r.stderr, c.stderr, c.what);
      if (c.line) {
        const lines = r.stderr.split('\n').filter(Boolean);
        assert.equal(lines.length, 1, `${c.what}: one line, got ${r.stderr}`);
        if (typeof c.line === 'string') assert.equal(lines[0], c.line, c.what);
        else assert.match(lines[0], c.line, c.what);
      }
    }
    assert.deepEqual(await leftovers(runDir, tmpDir), []);
  });
});
