// The packed AppImage under test and small images made with its runtime.
import { spawnSync } from 'node:child_process';
import { copyFile, chmod, mkdir, open, readFile, readdir, writeFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { join, resolve } from 'node:path';

/** The image a variable names, or null when it is unset; a named image that is missing fails. */
function imageFrom(name) {
  const file = process.env[name];
  if (!file) return null;
  if (!existsSync(file)) throw new Error(`${name} names no file: ${file} (was the packing skipped?)`);
  return resolve(file);
}

/** The test image from CORVEL_APPIMAGE (set by scripts/test), or null when none was packed. */
export const appImage = () => imageFrom('CORVEL_APPIMAGE');

/** The newer test image the update server offers (CORVEL_APPIMAGE_NEXT), or null. */
export const nextAppImage = () => imageFrom('CORVEL_APPIMAGE_NEXT');

export const SKIP = 'no AppImage packed (CORVEL_APPIMAGE; scripts/test packs one)';

/** Runs a command to completion and returns { status, signal, stdout, stderr }. */
export function runSync(cmd, args, { env = {}, cwd, timeoutMs = 60_000 } = {}) {
  const r = spawnSync(cmd, args, {
    env: { PATH: process.env.PATH, ...env },
    cwd,
    timeout: timeoutMs,
    encoding: 'utf8',
  });
  return { status: r.status, signal: r.signal, stdout: r.stdout ?? '', stderr: r.stderr ?? '' };
}

/** The runtime part of an image: its first --appimage-offset bytes. */
export async function extractRuntime(image, dest) {
  const offset = Number(runSync(image, ['--appimage-offset']).stdout.trim());
  if (!(offset > 0)) throw new Error(`no offset from ${image}`);
  const data = await readFile(image);
  await writeFile(dest, data.subarray(0, offset));
  await chmod(dest, 0o755);
  return { runtime: dest, offset };
}

/** Packs folder `appdir` behind `runtime` the way the packing script does. */
export async function packImage(runtime, appdir, dest) {
  const sq = `${dest}.squashfs`;
  const r = runSync('mksquashfs', [appdir, sq, '-comp', 'zstd', '-root-owned', '-no-xattrs', '-noappend', '-quiet', '-no-progress']);
  if (r.status !== 0) throw new Error(`mksquashfs: ${r.stderr}`);
  await copyFile(runtime, dest);
  const out = await open(dest, 'a');
  await out.write(await readFile(sq));
  await out.close();
  await chmod(dest, 0o755);
  return dest;
}

/**
 * Mount points of the runtime's FUSE mounts (fstype fuse.corvel) under `root` that pid sees.
 * The mount table is the machine's: another test's runtimes show in it too, and a private
 * namespace made while they ran holds copies of theirs.
 */
export async function corvelMounts(root, pid = 'self') {
  if (typeof root !== 'string' || !root.startsWith('/')) throw new TypeError(`corvelMounts needs the folder to look under, not ${root}`);
  const info = await readFile(`/proc/${pid}/mountinfo`, 'utf8');
  const under = `${root.replace(/\/$/, '')}/`;
  return info
    .split('\n')
    .filter((l) => / - fuse\.corvel /.test(l))
    .map((l) => l.split(' ')[4].replace(/\\040/g, ' '))
    .filter((m) => m.startsWith(under));
}

/**
 * Ends a runtime started with launchDirect as the end of a session would: SIGTERM to it
 * alone, which it passes on, then its exit. A killed runtime would leave its mount behind.
 */
export async function endRuntime(proc, timeoutMs = 30_000) {
  process.kill(proc.pid, 'SIGTERM');
  return proc.waitExit(timeoutMs);
}

/** The runtime's mount and extraction folders left in the given folders. */
export async function leftovers(...dirs) {
  const out = [];
  for (const d of dirs) {
    for (const e of await readdir(d).catch(() => [])) if (/^\.corvel-(mount|run)-/.test(e)) out.push(join(d, e));
  }
  return out;
}

export async function makeDirs(...dirs) {
  for (const d of dirs) await mkdir(d, { recursive: true });
}
