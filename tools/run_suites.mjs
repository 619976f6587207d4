// Runs the browser tests and the real-window tests, every file in its own network namespace,
// several files at a time: node tools/run_suites.mjs --results <dir> [--browser <dist>]
// [--e2e <corvel>] [part-of-a-file-name ...]. Each file's JUnit report lands in <dir>/<suite>/;
// the slowest files are listed at the end. Exits non-zero when a file failed.
import { existsSync, readFileSync, readdirSync, writeFileSync, mkdirSync, accessSync, constants } from "node:fs";
import { spawn, spawnSync } from "node:child_process";
import { dirname, resolve } from "node:path";
import { defaultConcurrency, runPool, slowest } from "./test_pool.mjs";

const root = resolve(import.meta.dirname, "..");
const argv = process.argv.slice(2);
const opts = { picks: [] };
for (let i = 0; i < argv.length; i++) {
  const a = argv[i];
  if (a === "--results") opts.results = resolve(argv[++i]);
  else if (a === "--browser") opts.dist = resolve(argv[++i]);
  else if (a === "--build-browser") opts.build = true;
  else if (a === "--e2e") opts.bin = resolve(argv[++i]);
  else if (a === "--durations") opts.durations = resolve(argv[++i]);
  else if (a.startsWith("--")) {
    console.error(`unknown option ${a}`);
    process.exit(2);
  } else opts.picks.push(a);
}
if (!opts.results || (!opts.dist && !opts.bin)) {
  console.error("usage: node tools/run_suites.mjs --results <dir> [--browser <dist>] [--e2e <corvel>] [file ...]");
  process.exit(2);
}

const picked = (f) => opts.picks.length === 0 || opts.picks.some((p) => f.includes(p));
const testFiles = (dir) => readdirSync(dir).filter((f) => f.endsWith(".test.mjs") && picked(f)).sort();

const jobs = [];
// With --build-browser the client is built into <dist> while the real-window files already run.
let built;
if (opts.dist && opts.build) {
  built = new Promise((ok, fail) => {
    const started = Date.now();
    const child = spawn(process.execPath, [resolve(root, "web/e2e/run.mjs"), "--build-only", "--no-extract"], {
      env: { ...process.env, CORVEL_WEB_OUT_DIR: opts.dist, CORVEL_E2E_DIST: "" },
      stdio: "inherit",
    });
    child.once("exit", (code) => {
      console.log(`[test] the browser tests' build took ${((Date.now() - started) / 1000).toFixed(0)} s`);
      if (code === 0) ok();
      else fail(new Error(`the browser tests' build failed (${code})`));
    });
  });
  built.catch(() => {}); // the browser files report it

} else if (opts.dist && !existsSync(resolve(opts.dist, "index.html"))) {
  console.error(`no built client in ${opts.dist}`);
  process.exit(2);
}
if (opts.bin) {
  try {
    accessSync(opts.bin, constants.X_OK);
  } catch {
    console.error(`not an executable: ${opts.bin}`);
    process.exit(2);
  }
  for (const tool of ["Xvfb", "openbox", "dbus-run-session", "xdotool", "xprop", "xwininfo", "wmctrl", "WebKitWebDriver"]) {
    if (spawnSync("sh", ["-c", `command -v ${tool}`], { stdio: "ignore" }).status !== 0) {
      console.error(`missing ${tool} (run scripts/setup)`);
      process.exit(2);
    }
  }
  const cwd = resolve(root, "tests/e2e");
  for (const f of testFiles(cwd)) jobs.push({ suite: "e2e", file: f, cwd, env: { CORVEL_BIN: opts.bin }, timeoutSec: 600 });
}
if (opts.dist) {
  const cwd = resolve(root, "web");
  for (const f of testFiles(resolve(cwd, "e2e"))) {
    jobs.push({ suite: "browser", file: `e2e/${f}`, cwd, env: { CORVEL_E2E_DIST: opts.dist }, timeoutSec: 600, after: built });
  }
}

// The longest files start first, so the last to finish is a short one. Times come from the
// previous run on this machine; files without one go first, in case they are long, the
// real-window ones (the longer kind) before the browser ones.
const durationsFile = opts.durations ?? resolve(root, "build/test-durations.json");
let known = {};
try {
  known = JSON.parse(readFileSync(durationsFile, "utf8"));
} catch {
  // first run here
}
const keyOf = (j) => `${j.suite}/${j.file}`;
const expected = (j) => known[keyOf(j)] ?? Number.MAX_VALUE;
jobs.sort((a, b) => expected(b) - expected(a));

const started = Date.now();
const concurrency = defaultConcurrency();
console.log(`[test] ${jobs.length} files, ${concurrency} at a time`);
const finished = await runPool(jobs, { concurrency, resultsDir: opts.results });
for (const r of finished) known[keyOf(r)] = Math.round(r.seconds * 10) / 10;
mkdirSync(dirname(durationsFile), { recursive: true });
writeFileSync(durationsFile, `${JSON.stringify(known, null, 1)}\n`);

const failedFiles = finished.filter((r) => r.failed);
console.log(`\n[test] ${finished.length} files in ${((Date.now() - started) / 1000).toFixed(0)} s; the slowest:\n${slowest(finished)}`);
if (failedFiles.length) console.log(`[test] failed: ${failedFiles.map((r) => `${r.suite}: ${r.file}`).join(", ")}`);
process.exit(failedFiles.length || finished.length < jobs.length ? 1 : 0);
