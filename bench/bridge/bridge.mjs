// Bridge round trips from the main page: 1,000 sequential greet calls and 1,000 concurrent
// ones through the page's bridge object (median of several rounds). For scale, the same
// loops over the floors of this stack: a plain app:// fetch in corvel, and in the baseline
// a custom-scheme POST and a script message with a reply.
import { DesktopEnv, launchDriven, median, ms, line, parseArgs } from '../startup/common.mjs';

const { corvel, baseline, calls = '1000', rounds = '5' } = parseArgs();
const N = Number(calls);

/** `call(i)` is one round trip; runs warm-up, then N in sequence and N at once. */
const loop = (call) => `
  const [n] = args;
  const call = ${call};
  for (let i = 0; i < 50; i++) await call(i);
  let t = performance.now();
  for (let i = 0; i < n; i++) await call(i);
  const sequential = performance.now() - t;
  t = performance.now();
  const all = await Promise.all(Array.from({ length: n }, (_, i) => call(i)));
  const concurrent = performance.now() - t;
  if (all.length !== n) throw new Error('missing answers');
  return { sequential, concurrent, sample: all[n - 1] };`;

const LOOPS = {
  corvel: {
    'greet through the bridge': loop("(i) => window.__CORVEL_HOST__.invoke('greet', { name: 'n' + i })"),
    'app:// fetch of index.html (floor)': loop("(i) => fetch('/index.html').then((r) => r.text()).then((t) => t.length)"),
  },
  baseline: {
    'custom-scheme POST echo': loop(
      "(i) => fetch('bench://localhost/echo', { method: 'POST', body: JSON.stringify({ name: 'n' + i }), headers: { 'content-type': 'text/plain' } }).then((r) => r.json())",
    ),
    'script message with reply echo': loop("(i) => window.webkit.messageHandlers.echo.postMessage({ name: 'n' + i })"),
  },
};

console.log(`Bridge round trips (median of ${rounds} rounds of ${N})`);
for (const [prog, bin] of Object.entries({ corvel, baseline })) {
  const desk = await DesktopEnv.create({ name: 'bench-bridge' });
  try {
    const run = await launchDriven(desk, bin);
    try {
      await run.waitLoaded();
      for (const [what, script] of Object.entries(LOOPS[prog])) {
        const res = [];
        for (let r = 0; r < Number(rounds); r++) res.push(await run.wd.executeAsync(script, N));
        const seq = median(res.map((r) => r.sequential));
        const par = median(res.map((r) => r.concurrent));
        line(`${prog}: ${what}, sequential`, `${ms(seq)} total, ${(seq / N).toFixed(3)} ms per call`);
        line(`${prog}: ${what}, concurrent`, `${ms(par)} total, ${(par / N).toFixed(3)} ms per call`);
      }
    } finally {
      await run.close();
    }
  } catch (e) {
    line(prog, `n/a (${e.message.split('\n')[0]})`);
  } finally {
    await desk.teardown();
  }
}
line('target', '0.2 ms per sequential bridge call');
