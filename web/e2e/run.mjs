// Builds a test build of the client (test hooks on, the test platform's loopback
// addresses) and runs the browser tests with Node's test runner.
import { spawnSync } from "node:child_process";
import { readdirSync } from "node:fs";
import { resolve } from "node:path";
import { SETTINGS, URLS } from "../../tests/platform/ports.mjs";

const web = resolve(import.meta.dirname, "..");
const out = resolve(import.meta.dirname, ".dist");
// The integration registry lives under the update address; here the platform's REST listener serves it.
const env = { ...process.env, CORVEL_TEST_HOOKS: "ON", CORVEL_WEB_OUT_DIR: out, ...SETTINGS, CORVEL_UPDATE_URL: URLS.rest };
const run = (cmd, args, opts = {}) => {
  const r = spawnSync(cmd, args, { cwd: web, env, stdio: "inherit", ...opts });
  if (r.status !== 0) process.exit(r.status ?? 1);
};
if (!process.env.CORVEL_E2E_DIST) {
  run("npx", ["lingui", "extract", "--clean"], { stdio: ["ignore", "ignore", "inherit"] });
  run("npx", ["vite", "build", "--logLevel", "warn"]);
}
// Arguments pick files by a part of their names: `node e2e/run.mjs servers dm-page`.
const picks = process.argv.slice(2);
const tests = readdirSync(import.meta.dirname)
  .filter((f) => f.endsWith(".test.mjs") && (picks.length === 0 || picks.some((p) => f.includes(p))))
  .map((f) => `e2e/${f}`);
const reporters = process.env.CORVEL_JUNIT
  ? ["--test-reporter=spec", "--test-reporter-destination=stdout", "--test-reporter=junit", `--test-reporter-destination=${process.env.CORVEL_JUNIT}`]
  : [];
run(process.execPath, ["--test", "--test-concurrency=1", ...reporters, ...tests]);
