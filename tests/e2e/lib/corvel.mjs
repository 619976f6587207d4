// Starting the program inside a DesktopEnv: directly (to read its output and exit status)
// or through WebKitWebDriver (to drive its main web view).
import { mkdtemp, readFile, copyFile, chmod } from 'node:fs/promises';
import { existsSync, readFileSync } from 'node:fs';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { freePort, waitFor, sleep, run as runTool } from './env.mjs';
import { WebDriver } from './webdriver.mjs';
import assert from 'node:assert/strict';
import * as x from './x11.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const WRAPPER = join(here, 'corvel-wrapper.sh');
const MARK_TOOL = join(here, '..', '..', '..', 'tools', 'mark_package_kind.py');

/** The program under test, from CORVEL_BIN (set by run.sh). */
export function corvelBin() {
  const bin = process.env.CORVEL_BIN;
  if (!bin || !existsSync(bin)) throw new Error(`CORVEL_BIN does not name the program (got ${bin ?? 'nothing'})`);
  return resolve(bin);
}

let marked = null;

/**
 * A copy of the program marked as the AppImage's (self-installing): the build from the tree
 * only announces updates and opens no launch update screen. Made once per test file, in the
 * run's temp folder (else the first desktop's).
 */
export function selfInstallingBin(desk) {
  marked ??= (async () => {
    const dir = await mkdtemp(join(process.env.CORVEL_E2E_TMP ?? desk.root, 'app-marked-'));
    const copy = join(dir, 'corvel');
    await copyFile(corvelBin(), copy);
    await chmod(copy, 0o755);
    await runTool('python3', [MARK_TOOL, copy, 'APP'], { env: { PATH: process.env.PATH }, timeoutMs: 120_000 });
    return copy;
  })();
  return marked;
}

/** Launches the binary with its output on pipes. `env` adds variables to the desktop's. */
export function launchDirect(desk, bin, { args = [], env = {} } = {}) {
  return desk.spawn(bin, args, { name: 'corvel', env });
}

/** A run of the program that WebKitWebDriver started and drives. */
export class DrivenRun {
  constructor(desk, wd, driver, outDir, pid) {
    this.desk = desk;
    this.wd = wd;
    this.driver = driver;
    this.outDir = outDir;
    this.pid = pid;
  }

  async #file(name) {
    try {
      return await readFile(join(this.outDir, name), 'utf8');
    } catch {
      return null;
    }
  }

  stdout() {
    return this.#file('stdout').then((s) => s ?? '');
  }

  stderr() {
    return this.#file('stderr').then((s) => s ?? '');
  }

  /** Epoch milliseconds at which the program was started. */
  async launchTime() {
    return Number(await this.#file('launch_time')) * 1000;
  }

  /** Exit status once the program ended, else null. */
  async status() {
    const s = await this.#file('status');
    return s === null ? null : Number(s);
  }

  alive() {
    try {
      process.kill(this.pid, 0);
      return true;
    } catch {
      return false;
    }
  }

  async waitExit(timeoutMs = 15_000) {
    await waitFor(async () => (await this.status()) !== null, { timeoutMs, what: 'the program to exit' });
    return this.status();
  }

  /** Waits until the main page has fired its load event. */
  async waitLoaded(timeoutMs = 30_000) {
    await waitFor(async () => (await this.wd.inPage(() => document.readyState)) === 'complete', {
      timeoutMs,
      intervalMs: 100,
      what: 'the page to load',
    });
  }

  /**
   * Ends the session and the driver; the desktop's teardown catches anything left. The driver
   * answers once the program's connection is gone, which may be before the program ends (an
   * AppImage's runtime still unmounts then): it is asked to end and waited for, since stopping
   * the driver kills whatever is left in its process group.
   */
  async close() {
    await this.wd.deleteSession();
    await endGently(this.pid);
    await this.driver.stop();
  }
}

/** Asks a program still running to end and waits for it (bounded). */
async function endGently(pid) {
  try {
    process.kill(pid, 'SIGTERM');
  } catch {
    return; /* gone */
  }
  await waitGone([pid], 15_000);
}

/**
 * Starts WebKitWebDriver and a session whose browser is `bin` (through the recording
 * wrapper). Resolves once the session exists.
 */
export async function launchDriven(desk, bin, { args = ['--automation'], env = {} } = {}) {
  const outDir = await mkdtemp(join(desk.root, 'driven-'));
  const port = await freePort();
  const driver = desk.spawn('WebKitWebDriver', [`--port=${port}`], {
    name: 'WebKitWebDriver',
    env: { ...env, CORVEL_E2E_OUT: outDir, CORVEL_E2E_BIN: bin },
  });
  const wd = new WebDriver(port);
  try {
    await wd.waitReady();
    await wd.newSession({ binary: WRAPPER, args });
  } catch (e) {
    const [out, err] = await Promise.all(['stdout', 'stderr'].map((f) => readFile(join(outDir, f), 'utf8').catch(() => '')));
    const started = Number(await readFile(join(outDir, 'pid'), 'utf8').catch(() => ''));
    // A timed-out request fails with a DOMException, whose message cannot be added to.
    const failure = new Error(
      `${e.name}: ${e.message}\ndriver stderr: ${driver.stderr}\nprogram stdout: ${out}\nprogram stderr: ${err}\n${await whereItStands(started)}`,
      { cause: e },
    );
    if (started > 0) await endGently(started);
    await driver.stop();
    throw failure;
  }
  const pid = await waitFor(async () => Number(await readFile(join(outDir, 'pid'), 'utf8')), {
    timeoutMs: 5_000,
    what: 'the program pid',
  });
  return new DrivenRun(desk, wd, driver, outDir, pid);
}

/**
 * What a program that never answered the driver was doing: whether it started, its state and
 * its threads' stacks (when gdb is there), so a launch that hangs says where.
 */
export async function whereItStands(pid) {
  if (!(pid > 0)) return 'program: never started by the driver';
  let state;
  try {
    state = readFileSync(`/proc/${pid}/status`, 'utf8').match(/^State:.*$/m)?.[0];
  } catch {
    return `program ${pid}: already gone`;
  }
  const stacks = await runTool('gdb', ['-p', String(pid), '-batch', '-ex', 'thread apply all bt 12'], {
    timeoutMs: 20_000,
    allowFail: true,
  }).catch(() => '(no gdb)');
  return `program ${pid}: ${state}\n${String(stacks).split('\n').filter((l) => /^(Thread|#)/.test(l)).join('\n')}`;
}

/** Waits until none of pids is alive (bounded). */
export async function waitGone(pids, timeoutMs = 15_000) {
  // An exited process that nobody has reaped yet (state Z) has ended too.
  const alive = (p) => {
    try {
      const stat = readFileSync(`/proc/${p}/stat`, 'utf8');
      return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z';
    } catch {
      return false;
    }
  };
  const end = Date.now() + timeoutMs;
  while (pids.some(alive)) {
    if (Date.now() > end) return false;
    await sleep(50);
  }
  return true;
}

/**
 * Closes a driven run's window as a user would, expects a clean exit, and starts the program
 * again in the same desktop; the new run has loaded its page and is the caller's to close.
 */
export async function closeAndRestart(desk, first, bin = corvelBin()) {
  try {
    const win = await x.waitForWindow(desk, first.pid);
    await x.closeByWindowManager(desk, win);
    assert.equal(await first.waitExit(15_000), 0, `stderr: ${await first.stderr()}`);
  } finally {
    await first.close();
  }
  const second = await launchDriven(desk, bin);
  try {
    await second.waitLoaded();
  } catch (e) {
    await second.close();
    throw e;
  }
  return second;
}
