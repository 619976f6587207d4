// Idle memory: PSS of the program and all its descendants (the WebKit processes),
// read from /proc/<pid>/smaps_rollup after an idle period. Programs run one after the
// other so they never share pages with each other.
import { readFile } from 'node:fs/promises';
import { DesktopEnv, launchDirect, descendants, processName, sleep, mib, ratio, line, parseArgs } from './common.mjs';
import { waitForWindow } from '../../tests/e2e/lib/x11.mjs';

const { corvel, baseline, idle = '60' } = parseArgs();

async function pssKiB(pid) {
  const t = await readFile(`/proc/${pid}/smaps_rollup`, 'utf8');
  const get = (k) => Number(new RegExp(`^${k}:\\s+(\\d+) kB`, 'm').exec(t)?.[1] ?? NaN);
  return { pss: get('Pss'), rss: get('Rss') };
}

async function measure(bin) {
  const desk = await DesktopEnv.create({ name: 'bench-memory' });
  try {
    const app = launchDirect(desk, bin);
    await waitForWindow(desk, app.pid);
    await sleep(Number(idle) * 1000);
    const per = [];
    for (const pid of [app.pid, ...(await descendants(app.pid))]) {
      try {
        per.push({ pid, name: await processName(pid), ...(await pssKiB(pid)) });
      } catch {
        /* ended meanwhile */
      }
    }
    return per;
  } finally {
    await desk.teardown();
  }
}

const out = {};
for (const [name, bin] of Object.entries({ corvel, baseline })) {
  try {
    out[name] = await measure(bin);
  } catch (e) {
    console.error(`  [${name}] ${e.message.split('\n')[0]}`);
    out[name] = [];
  }
}
const total = (name) => (out[name].length ? out[name].reduce((s, p) => s + p.pss, 0) : NaN);
console.log(`Idle memory (PSS, ${idle} s after start; program + WebKit processes)`);
for (const name of ['corvel', 'baseline']) {
  line(`${name}: total PSS`, mib(total(name)));
  for (const p of out[name]) line(`  ${p.name} (${p.pid})`, `${mib(p.pss)} PSS, ${mib(p.rss)} RSS`);
}
line('ratio: corvel / baseline', ratio(total('corvel'), total('baseline')));
line('target', '≤ 1.35 × baseline');
