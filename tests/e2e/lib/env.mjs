// A throw-away desktop for one test: temp HOME and XDG folders, a private D-Bus session,
// an Xvfb screen of 1920×1080 and openbox. Every process started through it is tracked
// and killed (process group first, then anything still carrying the run's marker) on
// teardown, so a failing test leaves nothing behind.
import { spawn, execFile } from 'node:child_process';
import { mkdtemp, mkdir, rm, readdir, readFile, chmod } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { randomBytes, randomInt } from 'node:crypto';
import { fileURLToPath } from 'node:url';

export const SCREEN = { width: 1920, height: 1080 };
const OPENBOX_RC = fileURLToPath(new URL('./openbox-rc.xml', import.meta.url));

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Polls fn until it returns a truthy value; throws after timeoutMs. */
export async function waitFor(fn, { timeoutMs = 10_000, intervalMs = 50, what = 'condition' } = {}) {
  const end = Date.now() + timeoutMs;
  let lastErr;
  for (;;) {
    try {
      const v = await fn();
      if (v) return v;
    } catch (e) {
      lastErr = e;
    }
    if (Date.now() > end) {
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}${lastErr ? `: ${lastErr.message}` : ''}`);
    }
    await sleep(intervalMs);
  }
}

/** Runs a short command to completion (bounded) and returns its stdout. */
export function run(cmd, args, { env, timeoutMs = 10_000, allowFail = false } = {}) {
  return new Promise((resolve, reject) => {
    execFile(cmd, args, { env, timeout: timeoutMs, killSignal: 'SIGKILL', encoding: 'utf8' }, (err, stdout, stderr) => {
      if (err && !allowFail) {
        err.message += `\n${cmd} ${args.join(' ')}\n${stderr}`;
        reject(err);
      } else resolve(stdout);
    });
  });
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.unref();
    srv.on('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

/** A started process: collects its output and knows how it ended. */
export class Proc {
  constructor(child, name) {
    this.child = child;
    this.name = name;
    this.pid = child.pid;
    this.stdout = '';
    this.stderr = '';
    this.exit = null; // { code, signal } once ended
    child.stdout?.setEncoding('utf8').on('data', (d) => (this.stdout += d));
    child.stderr?.setEncoding('utf8').on('data', (d) => (this.stderr += d));
    this.exited = new Promise((resolve) => {
      child.on('exit', (code, signal) => {
        this.exit = { code, signal };
        resolve(this.exit);
      });
      child.on('error', (err) => {
        this.exit = { code: null, signal: null, error: err };
        resolve(this.exit);
      });
    });
  }

  get running() {
    return this.exit === null;
  }

  /** Waits for the process to end; throws after timeoutMs. */
  async waitExit(timeoutMs = 15_000) {
    let t;
    const timeout = new Promise((_, rej) => {
      t = setTimeout(() => rej(new Error(`${this.name} did not exit within ${timeoutMs} ms`)), timeoutMs);
    });
    try {
      return await Promise.race([this.exited, timeout]);
    } finally {
      clearTimeout(t);
    }
  }

  /** Sends sig to the process group (every process is started as a group leader). */
  signal(sig) {
    if (!this.running) return;
    try {
      process.kill(-this.pid, sig);
    } catch {
      try {
        process.kill(this.pid, sig);
      } catch {
        /* gone */
      }
    }
  }

  async stop(graceMs = 2_000) {
    if (this.running) {
      this.signal('SIGTERM');
      const done = await Promise.race([this.exited.then(() => true), sleep(graceMs).then(() => false)]);
      if (!done) this.signal('SIGKILL');
      await Promise.race([this.exited, sleep(2_000)]);
    }
    // The group may outlive its leader (children that did not exit with it).
    try {
      process.kill(-this.pid, 'SIGKILL');
    } catch {
      /* no such group */
    }
  }
}

/** Pids of every live process whose environment carries `marker` (KEY=VALUE). */
export async function pidsWithMarker(marker) {
  const needle = Buffer.from(`\0${marker}\0`);
  const out = [];
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    try {
      const env = Buffer.concat([Buffer.from([0]), await readFile(`/proc/${entry}/environ`)]);
      if (env.includes(needle)) out.push(Number(entry));
    } catch {
      /* gone or not ours */
    }
  }
  return out;
}

/** Kills everything carrying the marker, repeating until nothing is left (bounded). */
export async function sweep(marker) {
  for (let i = 0; i < 20; i++) {
    const pids = await pidsWithMarker(marker);
    if (!pids.length) return;
    for (const pid of pids) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        /* gone */
      }
    }
    await sleep(100);
  }
}

/** Direct children and their descendants of pid, from /proc. */
export async function descendants(pid) {
  const parent = new Map();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = await readFile(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      parent.set(Number(entry), ppid);
    } catch {
      /* gone */
    }
  }
  const found = [];
  const queue = [pid];
  while (queue.length) {
    const p = queue.shift();
    for (const [child, pp] of parent) {
      if (pp === p) {
        found.push(child);
        queue.push(child);
      }
    }
  }
  return found;
}

export async function processName(pid) {
  try {
    return (await readFile(`/proc/${pid}/comm`, 'utf8')).trim();
  } catch {
    return null;
  }
}

export async function processEnv(pid) {
  const raw = await readFile(`/proc/${pid}/environ`, 'utf8');
  return Object.fromEntries(
    raw
      .split('\0')
      .filter(Boolean)
      .map((kv) => [kv.slice(0, kv.indexOf('=')), kv.slice(kv.indexOf('=') + 1)]),
  );
}

/**
 * A display number held machine-wide. Each network namespace has its own abstract X sockets,
 * so Xvfb's own pick gives every namespace :0, and servers of one number share their compiled
 * keymap file (/var/lib/xkb/server-N.xkm, made exclusively). A number is drawn at random above
 * the ones servers pick for themselves and held by a kernel lock on a file in /tmp, which goes
 * with its holder, whichever namespace that is in.
 */
async function reserveDisplay() {
  // Not marked as the desktop's: it outlives the desktop's processes, until released.
  const env = { PATH: process.env.PATH ?? '/usr/bin:/bin' };
  if (process.env.CORVEL_E2E_SWEEP) env.CORVEL_E2E_SWEEP = process.env.CORVEL_E2E_SWEEP;
  for (let tries = 0; tries < 20; tries++) {
    const n = randomInt(1000, 50_000);
    if (await readFile(`/tmp/.X${n}-lock`).then(() => true, () => false)) continue; // another server's
    const file = `/tmp/.corvel-e2e-display-${n}`;
    const lock = new Proc(
      spawn('flock', ['-n', file, 'sh', '-c', 'echo held; exec cat >/dev/null'], { env, stdio: ['pipe', 'pipe', 'pipe'] }),
      `display ${n}`,
    );
    const held = await waitFor(() => (lock.stdout === 'held\n' ? 'held' : !lock.running && 'taken'), {
      what: `the lock of display ${n}`,
    });
    if (held === 'held') {
      return {
        n,
        release: async () => {
          // Removed while still held: whoever opened it meanwhile finds it taken, and the next
          // to ask makes a new one.
          await rm(file, { force: true });
          lock.child.stdin.end();
          await lock.waitExit(5_000);
        },
      };
    }
  }
  throw new Error('no free display number');
}

export class DesktopEnv {
  /**
   * @param {object} o
   * @param {string} o.name        short label for the temp folder
   * @param {boolean} [o.wm=true]  start openbox
   */
  static async create({ name = 'run', wm = true } = {}) {
    const env = new DesktopEnv(name);
    try {
      await env.#start({ wm });
    } catch (e) {
      await env.teardown();
      throw e;
    }
    return env;
  }

  constructor(name) {
    this.name = name;
    this.id = randomBytes(8).toString('hex');
    this.marker = `CORVEL_E2E_RUN=${this.id}`;
    this.procs = [];
    this.torn = false;
  }

  async #start({ wm }) {
    this.root = await mkdtemp(join(process.env.CORVEL_E2E_TMP ?? tmpdir(), `corvel-e2e-${this.name}-`));
    this.home = join(this.root, 'home');
    this.dirs = {
      config: join(this.root, 'xdg-config'),
      cache: join(this.root, 'xdg-cache'),
      data: join(this.root, 'xdg-data'),
      runtime: join(this.root, 'xdg-runtime'),
    };
    for (const d of [this.home, ...Object.values(this.dirs)]) await mkdir(d, { recursive: true, mode: 0o700 });
    await chmod(this.dirs.runtime, 0o700);

    this.vars = {
      PATH: process.env.PATH ?? '/usr/local/bin:/usr/bin:/bin',
      LANG: 'C.UTF-8',
      HOME: this.home,
      USER: process.env.USER ?? 'root',
      XDG_CONFIG_HOME: this.dirs.config,
      XDG_CACHE_HOME: this.dirs.cache,
      XDG_DATA_HOME: this.dirs.data,
      XDG_RUNTIME_DIR: this.dirs.runtime,
      GDK_BACKEND: 'x11',
      NO_AT_BRIDGE: '1',
      // Sound goes nowhere: JACK's client library opens one database per user in /dev/shm,
      // whose lock a web process killed at the wrong moment keeps held for every later one.
      GST_PLUGIN_FEATURE_RANK: 'jackaudiosink:NONE,jackaudiosrc:NONE',
      CORVEL_E2E_RUN: this.id,
    };
    if (process.env.CORVEL_E2E_SWEEP) this.vars.CORVEL_E2E_SWEEP = process.env.CORVEL_E2E_SWEEP;
    // The container has no user namespaces for WebKit's bubblewrap sandbox.
    if (process.env.WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS) {
      this.vars.WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS = process.env.WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS;
    }

    // A private session bus that lives as long as its stand-in child reads stdin.
    const bus = this.spawn(
      'dbus-run-session',
      ['--', 'sh', '-c', 'printf "%s\\n" "$DBUS_SESSION_BUS_ADDRESS"; exec cat >/dev/null'],
      { name: 'dbus', stdin: 'pipe' },
    );
    const addr = await waitFor(() => bus.stdout.includes('\n') && bus.stdout.split('\n')[0], {
      timeoutMs: 10_000,
      what: 'the session bus address',
    });
    this.vars.DBUS_SESSION_BUS_ADDRESS = addr;

    // Xvfb reports on fd 3 once it is ready.
    this.display = await reserveDisplay();
    const x = spawn('Xvfb', [`:${this.display.n}`, '-displayfd', '3', '-screen', '0', `${SCREEN.width}x${SCREEN.height}x24`, '-nolisten', 'tcp', '-noreset'], {
      env: this.vars,
      detached: true,
      stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
    });
    const xproc = new Proc(x, 'Xvfb');
    this.procs.push(xproc);
    let displayOut = '';
    x.stdio[3].setEncoding('utf8').on('data', (d) => (displayOut += d));
    const display = await waitFor(() => (/^\d+\n/.test(displayOut) ? displayOut.trim() : !xproc.running && Promise.reject(new Error(`Xvfb exited: ${xproc.stderr}`))), {
      timeoutMs: 15_000,
      what: 'Xvfb',
    });
    this.vars.DISPLAY = `:${display}`;

    if (wm) {
      this.spawn('openbox', ['--sm-disable', '--config-file', OPENBOX_RC], { name: 'openbox' });
      await waitFor(async () => /Name: Openbox/i.test(await run('wmctrl', ['-m'], { env: this.vars, allowFail: true })), {
        timeoutMs: 15_000,
        what: 'openbox',
      });
    }
  }

  /** Starts a tracked process in its own process group inside this desktop. */
  spawn(cmd, args = [], { name = cmd, env = {}, stdin = 'ignore' } = {}) {
    const child = spawn(cmd, args, {
      env: { ...this.vars, ...env },
      detached: true,
      stdio: [stdin, 'pipe', 'pipe'],
    });
    const p = new Proc(child, name);
    this.procs.push(p);
    return p;
  }

  async teardown() {
    if (this.torn) return;
    this.torn = true;
    for (const p of [...this.procs].reverse()) await p.stop();
    await sweep(this.marker);
    await this.display?.release();
    if (this.root && !process.env.CORVEL_E2E_KEEP) await rm(this.root, { recursive: true, force: true });
  }
}
