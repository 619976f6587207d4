// Start-up timings of corvel and of the baseline, under Xvfb + openbox, median of N runs.
//   driven: started by WebKitWebDriver; load event and first paint read from the page.
//   direct: started as a user would; time to the first mapped window.
import { DesktopEnv, launchDriven, launchDirect, waitFor, median, ms, ratio, line, parseArgs, watchFirstMap, sleep } from './common.mjs';

const { corvel, baseline, runs = '5' } = parseArgs();
const N = Number(runs);

/** Milliseconds from navigation to the root's first render, NaN when it never came. */
function rootRender(run) {
  const read = () => run.wd.execute(`const e = performance.getEntriesByName('corvel:root-render')[0]; return e ? e.startTime : null;`);
  return waitFor(read, { timeoutMs: 10_000, what: 'the root render' }).catch(() => NaN);
}

async function driven(bin) {
  const desk = await DesktopEnv.create({ name: 'bench-startup' });
  try {
    const watch = watchFirstMap(desk);
    await watch.ready;
    const run = await launchDriven(desk, bin);
    try {
      await run.waitLoaded();
      // The paint entry is recorded with the first rendering update, which may follow the load event.
      const read = () =>
        run.wd.execute(`
          const paint = performance.getEntriesByType('paint');
          const fp = paint.find((e) => e.name === 'first-paint') || paint.find((e) => e.name === 'first-contentful-paint');
          return { origin: performance.timeOrigin, load: performance.timing.loadEventEnd,
                   paint: fp ? performance.timeOrigin + fp.startTime : null };`);
      const t = await waitFor(async () => {
        const v = await read();
        return v.paint !== null && v;
      }, { timeoutMs: 3_000, what: 'a paint entry' }).catch(read);
      const start = await run.launchTime();
      const map = await Promise.race([watch.mapped, sleep(5_000).then(() => NaN)]);
      // The web client marks its root's first render; the baseline has no such page.
      const root = bin === corvel ? await rootRender(run) : NaN;
      return { load: t.load - start, paint: t.paint === null ? NaN : t.paint - start, map: map - start, nav: t.origin - start, root };
    } finally {
      await run.close();
    }
  } finally {
    await desk.teardown();
  }
}

async function direct(bin) {
  const desk = await DesktopEnv.create({ name: 'bench-startup' });
  try {
    const watch = watchFirstMap(desk);
    await watch.ready;
    const start = Date.now();
    const app = launchDirect(desk, bin);
    const map = await Promise.race([watch.mapped, sleep(20_000).then(() => NaN)]);
    // The baseline reports its own load; give it a moment to print.
    if (/baseline/.test(bin)) await waitFor(() => /loaded/.test(app.stdout), { timeoutMs: 10_000 }).catch(() => {});
    const loaded = /\[baseline\] loaded ([\d.]+)/.exec(app.stdout);
    return { map: map - start, load: loaded ? Number(loaded[1]) - start : NaN };
  } finally {
    await desk.teardown();
  }
}

const results = { corvel: { driven: [], direct: [] }, baseline: { driven: [], direct: [] } };
const progs = { corvel, baseline };
for (let i = 0; i < N; i++) {
  for (const [name, bin] of Object.entries(progs)) {
    for (const mode of ['direct', 'driven']) {
      try {
        results[name][mode].push({ round: i, ...(await (mode === 'driven' ? driven : direct)(bin)) });
      } catch (e) {
        console.error(`  [${name} ${mode} run ${i + 1}] ${e.message.split('\n')[0]}`);
      }
    }
  }
}

const med = (name, mode, key) => median(results[name][mode].map((r) => r[key]));
// Each corvel run beside the baseline run of the same round: steadier on a busy machine.
const paired = (mode, key) =>
  median(results.corvel[mode].map((r) => r[key] / (results.baseline[mode].find((b) => b.round === r.round)?.[key] ?? NaN)));
const goal = (label, mode, key) =>
  line(label, `${ratio(med('corvel', mode, key), med('baseline', mode, key))}  (per round ${ratio(paired(mode, key), 1)})`);
console.log(`Start-up (median of ${N} runs; from process start)`);
line('corvel: to load event (driven)', ms(med('corvel', 'driven', 'load')));
line('corvel: to first paint (driven)', ms(med('corvel', 'driven', 'paint')));
line('corvel: to navigation start (driven)', ms(med('corvel', 'driven', 'nav')));
line('corvel: navigation to root render (driven)', ms(med('corvel', 'driven', 'root')));
line('corvel: to mapped window (driven)', ms(med('corvel', 'driven', 'map')));
line('corvel: to mapped window (direct)', ms(med('corvel', 'direct', 'map')));
line('baseline: to load event (driven)', ms(med('baseline', 'driven', 'load')));
line('baseline: to first paint (driven)', ms(med('baseline', 'driven', 'paint')));
line('baseline: to navigation start (driven)', ms(med('baseline', 'driven', 'nav')));
line('baseline: to mapped window (driven)', ms(med('baseline', 'driven', 'map')));
line('baseline: to mapped window (direct)', ms(med('baseline', 'direct', 'map')));
line('baseline: to load finished (direct, own clock)', ms(med('baseline', 'direct', 'load')));
line('ratio: corvel paint / baseline paint (driven)', ratio(med('corvel', 'driven', 'paint'), med('baseline', 'driven', 'paint')));
goal('ratio: corvel mapped / baseline mapped (direct)', 'direct', 'map');
goal('ratio: corvel load / baseline load (driven)', 'driven', 'load');
line('target', 'each of the two ratios above ≤ 1.10×');
