// The GSI receiver of the running program under wrk: accepted and refused reports at 1, 8
// and 64 connections, beside an nginx answering 200 on another port in the same run; the
// program's memory before, during and after each flood, and the latency of a bridge call
// made every 100 ms from the page during the flood. Prints figures; judges nothing.
import { mkdir, writeFile, readFile } from 'node:fs/promises';
import { connect } from 'node:net';
import { join } from 'node:path';
import { DesktopEnv, descendants, freePort, launchDriven, line, parseArgs, run, sleep, waitFor, mib, ratio } from '../startup/common.mjs';

const { corvel, seconds = '5', threads = '4', connections = '1,8,64', kinds = 'accepted,refused' } = parseArgs();
const CONNECTIONS = connections.split(',').map(Number);
const TOKEN = 'b'.repeat(64);

// A report of typical size (about 460 bytes), as the format string of wrk's script: like a
// game's, each report differs from the one before in its clock, round, scores and player state.
const REPORT_FORMAT = JSON.stringify({
  provider: { name: 'Game', appid: 730, version: 14000, steamid: '76561190000000000', timestamp: 0 },
  map: { mode: 'competitive', name: 'de_dust2', phase: 'live', round: 1, team_ct: { score: 2 }, team_t: { score: 3 } },
  player: { steamid: '76561190000000000', name: 'player', team: 'CT', activity: 'playing', state: { health: 4, armor: 5, money: 6 } },
  auth: { token: 'TOKEN' },
}).replace(/"(timestamp|round|score|health|armor|money)":\d/g, '"$1":%d');
const wrkScript = (token) => `wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
local n = 0
local format = ${JSON.stringify(REPORT_FORMAT.replace('TOKEN', token))}
request = function()
  n = n + 1
  local body = string.format(format, 1700000000 + n, n % 30, n % 16, (n * 7) % 16, (n * 13) % 101, (n * 17) % 101, (n * 131) % 16001)
  return wrk.format(nil, nil, nil, body)
end
`;

// CPU seconds (user + system) of a process or thread, from its stat line.
const cpuOf = async (path) => {
  try {
    const stat = await readFile(path, 'utf8');
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return (Number(f[11]) + Number(f[12])) / 100;
  } catch {
    return 0;
  }
};
/** CPU so far of a process, its main thread and its descendants (the program's web
 * processes, nginx's workers): per-report costs that a busy machine distorts far less than
 * throughput. */
async function cpu(pid) {
  const pages = (await descendants(pid)).map((p) => cpuOf(`/proc/${p}/stat`));
  return {
    program: await cpuOf(`/proc/${pid}/stat`),
    main: await cpuOf(`/proc/${pid}/task/${pid}/stat`),
    pages: (await Promise.all(pages)).reduce((a, b) => a + b, 0),
  };
}
const us = (seconds, n) => (n > 0 ? `${((seconds * 1e6) / n).toFixed(1)} µs` : 'n/a');

const rssKiB = async (pid) => Number(/VmRSS:\s+(\d+)/.exec(await readFile(`/proc/${pid}/status`, 'utf8'))?.[1]);

/** One wrk run: requests/s, p50 and p99 in ms, and how many answers were not 2xx. */
async function wrk(url, script, connections) {
  const args = ['-t', String(Math.min(Number(threads), connections)), '-c', String(connections), '-d', `${seconds}s`, '--latency', '-s', script, url];
  const out = await run('wrk', args, { timeoutMs: (Number(seconds) + 30) * 1000 });
  const toMs = (v, unit) => Number(v) * { us: 0.001, ms: 1, s: 1000 }[unit];
  const pct = (p) => {
    const m = new RegExp(`\\s${p}%\\s+([\\d.]+)(us|ms|s)\\b`).exec(out);
    return m ? toMs(m[1], m[2]) : NaN;
  };
  return {
    rps: Number(/Requests\/sec:\s+([\d.]+)/.exec(out)?.[1]),
    p50: pct(50),
    p99: pct(99),
    requests: Number(/(\d+) requests in/.exec(out)?.[1]),
    non2xx: Number(/Non-2xx or 3xx responses:\s+(\d+)/.exec(out)?.[1] ?? 0),
  };
}

const listening = (port) =>
  new Promise((resolve) => {
    const s = connect(port, '127.0.0.1', () => (s.destroy(), resolve(true)));
    s.on('error', () => resolve(false));
  });

/** nginx answering 200 to every POST, with its own configuration and files under `dir`. */
async function startNginx(desk, dir, port) {
  await mkdir(join(dir, 'tmp'), { recursive: true });
  const conf = join(dir, 'nginx.conf');
  await writeFile(
    conf,
    `daemon off;
worker_processes 4;
pid ${dir}/nginx.pid;
error_log ${dir}/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path ${dir}/tmp;
  server {
    listen 127.0.0.1:${port};
    location / { return 200; }
  }
}
`,
  );
  const proc = desk.spawn('nginx', ['-p', dir, '-c', conf, '-e', join(dir, 'error.log')], { name: 'nginx' });
  await waitFor(() => listening(port), {
    timeoutMs: 10_000,
    what: 'nginx listening',
  }).catch(async (e) => {
    throw new Error(`${e.message}: ${await readFile(join(dir, 'error.log'), 'utf8').catch(() => '')}`);
  });
  return proc;
}

/** In the page: counts integration://gsi events. */
async function countEvents() {
  const host = window.__CORVEL_HOST__;
  window.__gsiCount = 0;
  const id = host.__register('integration://gsi', () => {
    window.__gsiCount += 1;
  });
  await host.invoke('plugin:event|listen', { event: 'integration://gsi', handler: id });
}

/** In the page: a bridge call every 100 ms until stopped; their round trips in ms. */
function startProbe() {
  const host = window.__CORVEL_HOST__;
  const probe = { times: [], failed: 0, stop: false };
  window.__probe = probe;
  const tick = () => {
    if (probe.stop) return;
    const t = performance.now();
    host.invoke('integrations_state', {}).then(
      () => probe.times.push(performance.now() - t),
      () => (probe.failed += 1),
    );
    setTimeout(tick, 100);
  };
  tick();
}
function stopProbe() {
  window.__probe.stop = true;
  return { times: window.__probe.times, failed: window.__probe.failed, events: window.__gsiCount };
}

const quantile = (xs, q) => {
  if (!xs.length) return NaN;
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
};
const f2 = (v) => (Number.isFinite(v) ? v.toFixed(2) : 'n/a');

console.log(`GSI receiver under wrk (${seconds} s per flood, ${threads} wrk threads), nginx in the same run`);
const desk = await DesktopEnv.create({ name: 'bench-gsi' });
let nginx;
let app;
try {
  const gsiPort = await freePort();
  const nginxPort = await freePort();
  const configDir = join(desk.vars.XDG_CONFIG_HOME, 'com.corvel.app');
  await mkdir(configDir, { recursive: true, mode: 0o700 });
  const spec = { blocks: ['provider'], throttle: 0.1, buffer: 0, heartbeat: 30, timeout: 5 };
  await writeFile(
    join(configDir, 'integrations.json'),
    JSON.stringify({ port: gsiPort, token: TOKEN, installed: { cs2: { steamAppId: '730', cfgPath: join(desk.root, 'gamestate_integration_corvel_cs2.cfg'), spec } } }),
    { mode: 0o600 },
  );
  const scripts = join(desk.root, 'wrk');
  await mkdir(scripts);
  const luaFor = async (name, token) => {
    const file = join(scripts, `${name}.lua`);
    await writeFile(file, wrkScript(token));
    return file;
  };
  const accepted = await luaFor('accepted', TOKEN);
  const refused = await luaFor('refused', 'c'.repeat(64));
  nginx = await startNginx(desk, join(desk.root, 'nginx'), nginxPort);

  app = await launchDriven(desk, corvel);
  await app.waitLoaded();
  await waitFor(() => listening(gsiPort), {
    timeoutMs: 15_000,
    what: 'the receiver listening',
  });
  await app.wd.inPage(countEvents);
  const pid = app.pid;
  await sleep(2000);
  const start = await rssKiB(pid);
  line('program memory at start', mib(start));

  const url = (port) => `http://127.0.0.1:${port}/gsi/cs2`;
  for (const [kind, script, status] of [
    ['accepted', accepted, 200],
    ['refused', refused, 401],
  ].filter(([kind]) => kinds.split(',').includes(kind))) {
    for (const c of CONNECTIONS) {
      console.log(`\n${kind} reports (${status}), ${c} connection${c > 1 ? 's' : ''}:`);
      const before = await rssKiB(pid);
      const n0 = await cpu(nginx.pid);
      const ref = await wrk(url(nginxPort), script, c);
      const n1 = await cpu(nginx.pid);
      let peak = before;
      const sampler = setInterval(() => rssKiB(pid).then((k) => (peak = Math.max(peak, k)), () => {}), 100);
      await app.wd.inPage(startProbe);
      const cpu0 = await cpu(pid);
      const got = await wrk(url(gsiPort), script, c);
      const probe = await app.wd.inPage(stopProbe);
      clearInterval(sampler);
      // The pages may still be taking the last batch.
      await sleep(500);
      const cpu1 = await cpu(pid);
      const during = peak;
      await sleep(3000);
      const after = await rssKiB(pid);
      line('nginx (200)', `${Math.round(ref.rps)} req/s, p50 ${f2(ref.p50)} ms, p99 ${f2(ref.p99)} ms`);
      line(`receiver (${status})`, `${Math.round(got.rps)} req/s, p50 ${f2(got.p50)} ms, p99 ${f2(got.p99)} ms`);
      line('receiver / nginx throughput', ratio(got.rps, ref.rps));
      if (kind === 'accepted') {
        line('answers not 200 / events in the page so far', `${got.non2xx} / ${probe.events}`);
      }
      line(
        'bridge call every 100 ms during the flood',
        `${probe.times.length} answered, ${probe.failed} failed, p50 ${f2(quantile(probe.times, 0.5))} ms, p99 ${f2(quantile(probe.times, 0.99))} ms, max ${f2(Math.max(...probe.times))} ms`,
      );
      line(
        'CPU per report: program (its main thread) / web processes',
        `${us(cpu1.program - cpu0.program, got.requests)} (${us(cpu1.main - cpu0.main, got.requests)}) / ${us(cpu1.pages - cpu0.pages, got.requests)}`,
      );
      line('CPU per request: nginx (its workers)', us(n1.program + n1.pages - n0.program - n0.pages, ref.requests));
      line('program memory before / peak during / 3 s after', `${mib(before)} / ${mib(during)} / ${mib(after)}`);
    }
  }
  await sleep(2000);
  const end = await rssKiB(pid);
  line('\nprogram memory at the end (vs start)', `${mib(end)} (${mib(end - start)} more)`);
  line('goal', 'accepted ≥ 0.8× nginx with p99 ≤ 1 ms at 8 connections; memory back within 20 MiB');
} catch (e) {
  line('gsi', `n/a (${e.message.split('\n')[0]})`);
} finally {
  await app?.close().catch(() => {});
  await nginx?.stop().catch(() => {});
  await desk.teardown();
}
