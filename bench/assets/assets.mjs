// Asset serving from the main page (decompression included), and the sizes of the
// executable, of dist/ and of dist/ brotli-compressed file by file.
import { readdir, readFile, rm, stat } from 'node:fs/promises';
import { spawnSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';
import { DesktopEnv, launchDriven, median, ms, line, parseArgs } from '../startup/common.mjs';

const { corvel, dist, builddir, rounds = '20' } = parseArgs();

async function* files(dir) {
  for (const e of await readdir(dir, { withFileTypes: true })) {
    const p = join(dir, e.name);
    if (e.isDirectory()) yield* files(p);
    else yield p;
  }
}

// The main bundle is the page's module script; the page's assets are the page and every
// file it names or was seen loading.
const SERVE = `
  const [rounds] = args;
  const bundle = document.querySelector('script[type="module"][src]')?.src;
  const named = [...document.querySelectorAll('script[src], link[href]')].map((e) => e.src || e.href);
  const seen = performance.getEntriesByType('resource').map((e) => e.name);
  const pageAssets = [...new Set([location.origin + '/index.html', ...named, ...seen])].filter((u) => u.startsWith('app://'));
  const get = async (u, i) => { const r = await fetch(u + (u.includes('?') ? '&' : '?') + 'bench=' + i, { cache: 'no-store' }); return (await r.arrayBuffer()).byteLength; };
  const one = [], whole = [];
  let bundleBytes = 0, pageBytes = 0;
  for (let i = 0; i < rounds; i++) {
    let t = performance.now();
    if (bundle) bundleBytes = await get(bundle, i);
    one.push(performance.now() - t);
    t = performance.now();
    pageBytes = (await Promise.all(pageAssets.map((u) => get(u, i)))).reduce((a, b) => a + b, 0);
    whole.push(performance.now() - t);
  }
  return { bundle, bundleBytes, one, whole, count: pageAssets.length, pageBytes };`;

console.log('Asset serving and sizes');
const desk = await DesktopEnv.create({ name: 'bench-assets' });
try {
  const run = await launchDriven(desk, corvel);
  try {
    await run.waitLoaded();
    const r = await run.wd.executeAsync(SERVE, Number(rounds));
    line(`main bundle ${r.bundle?.replace('app://localhost', '') ?? '(none)'}`, `${ms(median(r.one))} (${r.bundleBytes} bytes, median of ${rounds})`);
    line(`whole page: ${r.count} files, in parallel`, `${ms(median(r.whole))} (${r.pageBytes} bytes)`);
  } finally {
    await run.close();
  }
} catch (e) {
  line('serving', `n/a (${e.message.split('\n')[0]})`);
} finally {
  await desk.teardown();
}

line('executable', `${((await stat(corvel)).size / 2 ** 20).toFixed(2)} MiB`);
// Test builds carry debug info; what ships is the stripped program.
{
  const out = join(tmpdir(), `corvel-stripped-${process.pid}`);
  const r = spawnSync('strip', ['-o', out, corvel]);
  if (r.status === 0) {
    line('executable, stripped', `${((await stat(out)).size / 2 ** 20).toFixed(2)} MiB`);
    await rm(out, { force: true });
  } else line('executable, stripped', `(strip failed: ${r.stderr})`);
}
try {
  let raw = 0;
  let br = 0;
  let n = 0;
  for await (const f of files(dist)) {
    const data = await readFile(f);
    raw += data.length;
    br += brotliCompressSync(data, { params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: data.length } }).length;
    n++;
  }
  line(`dist/ (${n} files)`, `${(raw / 2 ** 20).toFixed(2)} MiB`);
  line('dist/ brotli q11, file by file', `${(br / 2 ** 20).toFixed(2)} MiB (${((100 * br) / raw).toFixed(1)} %)`);
} catch (e) {
  line('dist/', `n/a (${e.message})`);
}
// The packed set as the build links it (the packer's blob in the build folder).
if (builddir) {
  const blobs = [];
  for (const e of await readdir(builddir, { withFileTypes: true }).catch(() => [])) {
    if (!e.isDirectory()) continue;
    for (const f of await readdir(join(builddir, e.name)).catch(() => [])) if (f.endsWith('_blob.bin')) blobs.push(join(builddir, e.name, f));
  }
  for (const b of blobs) line(`packed asset set ${b.slice(builddir.length + 1)}`, `${((await stat(b)).size / 2 ** 20).toFixed(2)} MiB`);
}
line('target', '15 MB executable with assets');
