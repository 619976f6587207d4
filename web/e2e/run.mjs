// Builds a test build of the client (test hooks on, the test platform's loopback
// addresses) and runs the browser tests, several files at a time, each in its own network
// namespace: `node e2e/run.mjs [part-of-a-file-name ...]`. CORVEL_E2E_DIST names a build to
// test instead; CORVEL_RESULTS where the reports go.
import { spawnSync } from "node:child_process";
import { resolve } from "node:path";
import { SETTINGS, URLS } from "../../tests/platform/ports.mjs";

const web = resolve(import.meta.dirname, "..");
const out = process.env.CORVEL_WEB_OUT_DIR ?? resolve(import.meta.dirname, ".dist");
const flags = new Set(process.argv.slice(2).filter((a) => a.startsWith("--")));
const picks = process.argv.slice(2).filter((a) => !a.startsWith("--"));
// The integration registry lives under the update address; here the platform's REST listener serves it.
const env = { ...process.env, CORVEL_TEST_HOOKS: "ON", CORVEL_WEB_OUT_DIR: out, ...SETTINGS, CORVEL_UPDATE_URL: URLS.rest };
const run = (cmd, args, opts = {}) => {
  const r = spawnSync(cmd, args, { cwd: web, env, stdio: "inherit", ...opts });
  if (r.status !== 0) process.exit(r.status ?? 1);
};
const dist = process.env.CORVEL_E2E_DIST || undefined;
if (!dist) {
  // --no-extract: the catalog was just extracted from these sources (the program's build does).
  if (!flags.has("--no-extract")) run("npx", ["lingui", "extract", "--clean"], { stdio: ["ignore", "ignore", "inherit"] });
  run("npx", ["vite", "build", "--logLevel", "warn"]);
}
if (flags.has("--build-only")) process.exit(0);
const results = process.env.CORVEL_RESULTS ?? resolve(import.meta.dirname, ".results/reports");
run(process.execPath, [resolve(web, "../tools/run_suites.mjs"), "--results", results, "--browser", dist ?? out, ...picks]);
