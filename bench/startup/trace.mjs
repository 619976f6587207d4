// Where corvel's start-up time goes: the program's own marks (a test build started with
// CORVEL_TRACE_STARTUP), the first mapped window and, from a driven run, the page's timeline;
// each the median over N runs, in ms from process start, beside the baseline's mapped window.
//   node bench/startup/trace.mjs --corvel <bin> --baseline <bin> [--runs N] [--env K=V,K=V]
import { DesktopEnv, launchDriven, launchDirect, waitFor, median, ms, line, parseArgs, watchFirstMap, sleep } from './common.mjs';

const { corvel, baseline, runs = '5', env: envArg = '' } = parseArgs();
const N = Number(runs);
const extraEnv = Object.fromEntries(envArg.split(',').filter(Boolean).map((kv) => kv.split('=')));
const env = { ...extraEnv, CORVEL_TRACE_STARTUP: '1' };

/** "[Trace] <epoch ms> <thread CPU ms> <step> [detail]" lines, as { key, at, cpu }, at from start. */
function marks(stderr, start) {
  const out = [];
  for (const m of stderr.matchAll(/^\[Trace\] ([\d.]+) ([\d.]+) (.+)$/gm))
    out.push({ key: m[3], at: Number(m[1]) - start, cpu: Number(m[2]) });
  return out;
}

async function directRun(bin) {
  const desk = await DesktopEnv.create({ name: 'bench-trace' });
  try {
    const watch = watchFirstMap(desk);
    await watch.ready;
    const start = Date.now();
    const app = launchDirect(desk, bin, { env });
    const map = await Promise.race([watch.mapped, sleep(20_000).then(() => NaN)]);
    await waitFor(() => /load-finished main/.test(app.stderr), { timeoutMs: 20_000, what: 'the main page load' }).catch(() => {});
    // The launch update flow gives up within moments when no update server answers.
    if (bin === corvel) await waitFor(() => /launch-close/.test(app.stderr), { timeoutMs: 3_000 }).catch(() => {});
    return { map: map - start, marks: marks(app.stderr, start) };
  } finally {
    await desk.teardown();
  }
}

/** The page's own timeline, in ms from process start. */
async function pageRun(bin) {
  const desk = await DesktopEnv.create({ name: 'bench-trace' });
  try {
    const run = await launchDriven(desk, bin, { env });
    try {
      await run.waitLoaded();
      await sleep(1_500); // the root render and late paints
      const t = await run.wd.execute(`
        const n = performance.getEntriesByType('navigation')[0] || {};
        const at = (v) => (typeof v === 'number' && v > 0 ? v : null);
        const out = { origin: performance.timeOrigin, entries: [] };
        const add = (key, v) => { if (at(v) !== null) out.entries.push([key, v]); };
        add('page: response start', n.responseStart);
        add('page: response end', n.responseEnd);
        add('page: dom interactive', n.domInteractive);
        add('page: DOMContentLoaded end', n.domContentLoadedEventEnd);
        add('page: load event end', n.loadEventEnd);
        for (const p of performance.getEntriesByType('paint')) add('page: ' + p.name, p.startTime);
        for (const m of performance.getEntriesByType('mark')) add('page: mark ' + m.name, m.startTime);
        for (const r of performance.getEntriesByType('resource')) {
          const name = r.name.replace(/^app:\\/\\/localhost/, '');
          add('page: fetch ' + name + ' (start)', r.startTime);
          add('page: fetch ' + name + ' (end)', r.responseEnd);
        }
        return out;`);
      const start = await run.launchTime();
      const rows = t.entries.map(([key, v]) => ({ key, at: t.origin + v - start, cpu: NaN }));
      rows.push({ key: 'page: navigation start', at: t.origin - start, cpu: NaN });
      return { marks: [...rows, ...marks(await run.stderr(), start)] };
    } finally {
      await run.close();
    }
  } finally {
    await desk.teardown();
  }
}

const collect = (runsOf) => {
  const by = new Map();
  for (const r of runsOf) {
    // A step that repeats (an asset asked twice) counts at its first time.
    const first = new Map();
    for (const m of r.marks) if (!first.has(m.key)) first.set(m.key, m);
    for (const [key, m] of first) by.set(key, [...(by.get(key) ?? []), m]);
  }
  return [...by.entries()]
    .map(([key, xs]) => ({ key, at: median(xs.map((m) => m.at)), cpu: median(xs.map((m) => m.cpu)), n: xs.length }))
    .sort((a, b) => a.at - b.at);
};

const direct = { corvel: [], baseline: [] };
const page = [];
for (let i = 0; i < N; i++) {
  for (const [name, bin] of [['baseline', baseline], ['corvel', corvel]]) {
    try {
      direct[name].push(await directRun(bin));
    } catch (e) {
      console.error(`  [${name} direct run ${i + 1}] ${e.message.split('\n')[0]}`);
    }
  }
  try {
    page.push(await pageRun(corvel));
  } catch (e) {
    console.error(`  [corvel driven run ${i + 1}] ${e.message.split('\n')[0]}`);
  }
}

const print = (title, runsOf) => {
  console.log(`  ${title}`);
  for (const { key, at, cpu, n } of collect(runsOf))
    line(`  ${key}${n < runsOf.length ? ` (${n} runs)` : ''}`, `${ms(at).padStart(10)}${Number.isFinite(cpu) ? `   cpu ${ms(cpu)}` : ''}`);
};
console.log(`Start-up trace (median of ${N} runs; ms from process start; cpu: the marking thread's CPU time so far)`);
line('baseline: mapped window (direct)', ms(median(direct.baseline.map((r) => r.map))));
line('corvel: mapped window (direct)', ms(median(direct.corvel.map((r) => r.map))));
print('baseline, started directly:', direct.baseline);
print('corvel, started directly:', direct.corvel);
print('corvel, started by the driver (page timeline):', page);
