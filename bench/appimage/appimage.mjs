// The AppImage's own cost: start-up to the first mapped window from the image (through FUSE
// and by extract-and-run) against the plain executable marked "APP", in the same rounds; the
// runtime's own time (mount, run a program that ends at once, unmount; or extract, run and
// remove) on the image's files; the image's size.
import { stat, mkdir, mkdtemp, writeFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { DesktopEnv, launchDirect, median, ms, ratio, line, parseArgs, watchFirstMap, sleep } from '../startup/common.mjs';
import { runSync, extractRuntime, packImage } from '../../tests/e2e/lib/appimage.mjs';

const { corvel, image, runs = '5' } = parseArgs();
const N = Number(runs);

/** The image's files behind its runtime, with an AppRun that ends at once. */
async function quickImage(dir) {
  runSync(image, ['--appimage-extract'], { cwd: dir });
  await writeFile(join(dir, 'squashfs-root/AppRun'), '#!/bin/sh\nexit 0\n', { mode: 0o755 });
  const { runtime } = await extractRuntime(image, join(dir, 'runtime'));
  return packImage(runtime, join(dir, 'squashfs-root'), join(dir, 'Quick.AppImage'));
}

async function runtimeCost(quick, dir) {
  const times = { fuse: [], extract: [] };
  for (let i = 0; i < N; i++) {
    for (const kind of ['fuse', 'extract']) {
      const env = { TMPDIR: dir, XDG_RUNTIME_DIR: dir, ...(kind === 'extract' ? { APPIMAGE_EXTRACT_AND_RUN: '1' } : {}) };
      const t0 = performance.now();
      const r = runSync(quick, [], { env });
      if (r.status === 0) times[kind].push(performance.now() - t0);
    }
  }
  return { fuse: median(times.fuse), extract: median(times.extract) };
}

async function once(kind) {
  const desk = await DesktopEnv.create({ name: 'bench-appimage' });
  try {
    const tmp = join(desk.root, 'tmp');
    await mkdir(tmp);
    const watch = watchFirstMap(desk);
    await watch.ready;
    const env = { TMPDIR: tmp, ...(kind === 'extract' ? { APPIMAGE_EXTRACT_AND_RUN: '1' } : {}) };
    const start = Date.now();
    launchDirect(desk, { plain: corvel, own }[kind] ?? image, { env });
    const map = await Promise.race([watch.mapped, sleep(30_000).then(() => NaN)]);
    return { map: map - start };
  } finally {
    await desk.teardown();
  }
}

// The image's own executable, run from its extracted files: the same build as the image's.
const work = await mkdtemp(join(tmpdir(), 'bench-appimage-'));
const quick = await quickImage(work);
const own = join(work, 'squashfs-root/usr/bin/corvel');
const kinds = ['plain', 'own', 'fuse', 'extract'];
const results = Object.fromEntries(kinds.map((k) => [k, []]));
for (let i = 0; i < N; i++) {
  for (const k of kinds) {
    try {
      results[k].push({ round: i, ...(await once(k)) });
    } catch (e) {
      console.error(`  [${k} run ${i + 1}] ${e.message.split('\n')[0]}`);
    }
  }
}
const cost = await runtimeCost(quick, work);
await rm(work, { recursive: true, force: true });
const med = (k, key) => median(results[k].map((r) => r[key]));
const paired = (k, base) => median(results[k].map((r) => r.map / (results[base].find((p) => p.round === r.round)?.map ?? NaN)));
console.log(`AppImage (median of ${N} runs; from process start)`);
line('image size', `${((await stat(image)).size / 1048576).toFixed(1)} MiB`);
line('plain executable marked APP (the tree\'s build): to mapped window', ms(med('plain', 'map')));
line('the image\'s own executable, extracted: to mapped window', ms(med('own', 'map')));
line('AppImage through FUSE: to mapped window', ms(med('fuse', 'map')));
line('AppImage extract-and-run: to mapped window', ms(med('extract', 'map')));
line('runtime through FUSE: mount, run, unmount', ms(cost.fuse));
line('runtime extract-and-run: extract, run, remove', ms(cost.extract));
for (const base of ['plain', 'own']) {
  for (const k of ['fuse', 'extract']) {
    line(`ratio: ${k} / ${base} (mapped window)`, `${ratio(med(k, 'map'), med(base, 'map'))}  (per round ${ratio(paired(k, base), 1)})`);
  }
}
