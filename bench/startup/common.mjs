// Shared by the benchmark scripts: figures, and the desktop helpers of the e2e harness.
export * from '../../tests/e2e/lib/env.mjs';
export * from '../../tests/e2e/lib/corvel.mjs';

export const median = (xs) => {
  const s = xs.filter((v) => Number.isFinite(v)).sort((a, b) => a - b);
  if (!s.length) return NaN;
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

export const ms = (v) => (Number.isFinite(v) ? `${v.toFixed(1)} ms` : 'n/a');
export const mib = (kib) => (Number.isFinite(kib) ? `${(kib / 1024).toFixed(1)} MiB` : 'n/a');
export const ratio = (a, b) => (Number.isFinite(a) && Number.isFinite(b) && b > 0 ? `${(a / b).toFixed(2)}×` : 'n/a');

/** Parses --key value pairs. */
export function parseArgs(argv = process.argv.slice(2)) {
  const o = {};
  for (let i = 0; i < argv.length; i++) if (argv[i].startsWith('--')) o[argv[i].slice(2)] = argv[++i];
  return o;
}

export function line(label, value) {
  console.log(`  ${label.padEnd(52)} ${value}`);
}

/**
 * Watches the root window for the first ordinary window being mapped (through xev) and
 * resolves with the epoch ms at which the event arrived.
 */
export function watchFirstMap(desk) {
  const xev = desk.spawn('xev', ['-root', '-event', 'substructure'], { name: 'xev' });
  let buf = '';
  let resolveMap;
  const mapped = new Promise((r) => (resolveMap = r));
  xev.child.stdout.on('data', (d) => {
    const at = Date.now();
    buf += d;
    if (/MapNotify event[^\n]*\n[^\n]*override NO/.test(buf)) resolveMap(at);
  });
  // xev announces nothing when ready; a short wait lets it select its events.
  const ready = new Promise((r) => setTimeout(r, 300));
  return { ready, mapped, stop: () => xev.stop() };
}
