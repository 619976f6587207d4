// The AppImage's own cost: start-up to the first mapped window from the image (through FUSE
// and by extract-and-run) against the plain executable marked "APP", in the same rounds; the
// time until the program is running from the mount (or the extracted copy); the image's size.
import { stat, mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { DesktopEnv, launchDirect, descendants, processName, waitFor, median, ms, ratio, line, parseArgs, watchFirstMap, sleep } from '../startup/common.mjs';

const { corvel, image, runs = '5' } = parseArgs();
const N = Number(runs);

/** Epoch ms at which a process named corvel first shows under pid (polled every 2 ms). */
async function programStarted(pid) {
  return waitFor(
    async () => {
      for (const p of [pid, ...(await descendants(pid))]) if ((await processName(p)) === 'corvel') return Date.now();
      return null;
    },
    { timeoutMs: 30_000, intervalMs: 2, what: 'the program' },
  ).catch(() => NaN);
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
    const app = launchDirect(desk, kind === 'plain' ? corvel : image, { env });
    const running = kind === 'plain' ? start : await programStarted(app.pid);
    const map = await Promise.race([watch.mapped, sleep(30_000).then(() => NaN)]);
    return { map: map - start, exec: running - start };
  } finally {
    await desk.teardown();
  }
}

const kinds = ['plain', 'fuse', 'extract'];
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
const med = (k, key) => median(results[k].map((r) => r[key]));
const paired = (k) => median(results[k].map((r) => r.map / (results.plain.find((p) => p.round === r.round)?.map ?? NaN)));
console.log(`AppImage (median of ${N} runs; from process start)`);
line('image size', `${((await stat(image)).size / 1048576).toFixed(1)} MiB`);
line('plain executable marked APP: to mapped window', ms(med('plain', 'map')));
line('AppImage through FUSE: to mapped window', ms(med('fuse', 'map')));
line('AppImage extract-and-run: to mapped window', ms(med('extract', 'map')));
line('AppImage through FUSE: mount until the program runs', ms(med('fuse', 'exec')));
line('AppImage extract-and-run: extraction until the program runs', ms(med('extract', 'exec')));
line('ratio: FUSE / plain (mapped window)', `${ratio(med('fuse', 'map'), med('plain', 'map'))}  (per round ${ratio(paired('fuse'), 1)})`);
line('ratio: extract-and-run / plain (mapped window)', `${ratio(med('extract', 'map'), med('plain', 'map'))}  (per round ${ratio(paired('extract'), 1)})`);
