// Runs test files of Node's test runner side by side: each file in its own process, its own
// namespaces (tools/in-namespaces: network, processes, mounts) and its own temp folder, several
// at a time. A file's output
// is printed whole when it ends, so files never interleave; each writes its own JUnit report.
// Whatever a file started is killed when it ends (every process carries the file's marker).
import { spawn, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, existsSync } from "node:fs";
import { availableParallelism, tmpdir } from "node:os";
import { basename, join, resolve } from "node:path";
import { randomBytes } from "node:crypto";

const IN_NAMESPACES = resolve(import.meta.dirname, "in-namespaces");

/** True when this machine lets us make the namespaces. */
export function namespacesWork() {
  return spawnSync(IN_NAMESPACES, ["--check"], { stdio: "ignore" }).status === 0;
}

/** Workers for this machine: one per two cores, at least two. CORVEL_TEST_JOBS overrides. */
export function defaultConcurrency() {
  const set = Number(process.env.CORVEL_TEST_JOBS);
  if (Number.isInteger(set) && set > 0) return set;
  return Math.max(2, Math.floor(availableParallelism() / 2));
}

const escapeXml = (s) => String(s).replace(/[<>&"]/g, (c) => ({ "<": "&lt;", ">": "&gt;", "&": "&amp;", '"': "&quot;" })[c]);

function failedCases(xml) {
  return (xml.match(/<(failure|error)\b/g) ?? []).length;
}

function countCases(xml) {
  return (xml.match(/<testcase\b/g) ?? []).length;
}

/** Kills every process whose environment carries marker (KEY=VALUE), until none is left. */
function sweep(marker) {
  const needle = Buffer.from(`\0${marker}\0`);
  for (let round = 0; round < 20; round++) {
    let found = 0;
    for (const entry of readdirSync("/proc")) {
      if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
      try {
        const env = Buffer.concat([Buffer.from([0]), readFileSync(`/proc/${entry}/environ`)]);
        if (!env.includes(needle)) continue;
        process.kill(Number(entry), "SIGKILL");
        found += 1;
      } catch {
        // gone, or not ours to read
      }
    }
    if (!found) return;
    spawnSync("sleep", ["0.1"]);
  }
}

function junitPath(resultsDir, job) {
  mkdirSync(join(resultsDir, job.suite), { recursive: true });
  return join(resultsDir, job.suite, `${basename(job.file, ".mjs")}.xml`);
}

/** A report of one failing case, for a file that could not say why it failed. */
function failureReport(job, why) {
  const name = escapeXml(`${job.file}: ${why}`);
  return `<?xml version="1.0" encoding="utf-8"?>\n<testsuites>\n<testcase name="${name}" classname="${escapeXml(job.suite)}"><failure message="${name}"/></testcase>\n</testsuites>\n`;
}

function notRun(job, resultsDir, why) {
  writeFileSync(junitPath(resultsDir, job), failureReport(job, why));
  return { ...job, seconds: 0, cases: 1, failed: 1, out: `[test] ${job.file} did not run: ${why}\n` };
}

function runOne(job, { isolated, resultsDir, keep }) {
  const started = Date.now();
  const id = randomBytes(8).toString("hex");
  const tmp = mkdtempSync(join(process.env.TMPDIR ?? tmpdir(), `corvel-test-${basename(job.file, ".test.mjs")}-`));
  const junit = junitPath(resultsDir, job);
  rmSync(junit, { force: true });
  const marker = `CORVEL_E2E_SWEEP=${id}`;
  const args = [
    "--test",
    "--test-reporter=spec",
    "--test-reporter-destination=stdout",
    "--test-reporter=junit",
    `--test-reporter-destination=${junit}`,
    job.file,
  ];
  const cmd = isolated ? [IN_NAMESPACES, process.execPath, ...args] : [process.execPath, ...args];
  const env = { ...process.env, ...job.env, CORVEL_E2E_SWEEP: id, CORVEL_E2E_TMP: tmp, TMPDIR: tmp, FORCE_COLOR: "0" };
  return new Promise((done) => {
    const child = spawn(cmd[0], cmd.slice(1), { cwd: job.cwd, env, detached: true, stdio: ["ignore", "pipe", "pipe"] });
    let out = "";
    child.stdout.setEncoding("utf8").on("data", (d) => (out += d));
    child.stderr.setEncoding("utf8").on("data", (d) => (out += d));
    let timedOut = false;
    const timer = setTimeout(() => {
      timedOut = true;
      try {
        process.kill(-child.pid, "SIGTERM");
      } catch {
        // already gone
      }
      setTimeout(() => sweep(marker), 10_000).unref();
    }, job.timeoutSec * 1000);
    const finish = (code, signal) => {
      clearTimeout(timer);
      sweep(marker);
      if (!keep) rmSync(tmp, { recursive: true, force: true });
      const seconds = (Date.now() - started) / 1000;
      let xml = existsSync(junit) ? readFileSync(junit, "utf8") : "";
      // A file that ended badly without saying why in its report gets a failing case of its own.
      const ended = timedOut ? `timed out after ${job.timeoutSec} s` : code !== 0 ? `exited with ${signal ?? code}` : "";
      if ((ended && failedCases(xml) === 0) || !xml.includes("</testsuites>")) {
        const why = ended || "wrote no complete report";
        xml = failureReport(job, why);
        writeFileSync(junit, xml);
        out += `\n[test] ${job.file} ${why}\n`;
      }
      done({ ...job, seconds, cases: countCases(xml), failed: failedCases(xml), out });
    };
    child.once("exit", finish);
    child.once("error", (e) => {
      out += String(e);
      finish(1, null);
    });
  });
}

/**
 * Runs jobs ({suite, file, cwd, env, timeoutSec, alone?, after?}) `concurrency` at a time and
 * prints each file's output when it ends. `alone` jobs run by themselves once the rest are done;
 * a job with `after` (a promise) waits for it before starting. Resolves to the finished jobs.
 */
export async function runPool(jobs, { concurrency = defaultConcurrency(), resultsDir, print = (s) => process.stdout.write(s) }) {
  const isolated = namespacesWork();
  if (!isolated) {
    print("[test] namespaces cannot be made here (tools/in-namespaces), so test files run one at a time\n");
    concurrency = 1;
  }
  const keep = Boolean(process.env.CORVEL_E2E_KEEP);
  const finished = [];
  const report = (r) => {
    finished.push(r);
    const verdict = r.failed ? `${r.failed} FAILED of ${r.cases}` : `${r.cases} passed`;
    print(`\n--- ${r.suite}: ${r.file} (${verdict}, ${r.seconds.toFixed(1)} s)\n${r.out}`);
  };
  const together = jobs.filter((j) => !j.alone);
  const queue = [...together];
  const start = async (job) => {
    try {
      await job.after;
    } catch (e) {
      return report(notRun(job, resultsDir, String(e?.message ?? e)));
    }
    report(await runOne(job, { isolated, resultsDir, keep }));
  };
  const worker = async () => {
    for (let job = queue.shift(); job; job = queue.shift()) await start(job);
  };
  await Promise.all(Array.from({ length: Math.min(concurrency, together.length) }, worker));
  for (const job of jobs.filter((j) => j.alone)) await start(job);
  return finished;
}

/** The slowest files, one line each, slowest first. */
export function slowest(finished, n = 10) {
  return [...finished]
    .sort((a, b) => b.seconds - a.seconds)
    .slice(0, n)
    .map((r) => `  ${r.seconds.toFixed(1).padStart(7)} s  ${r.suite}: ${r.file}`)
    .join("\n");
}
