// The platform's state file (make run): sign-in sessions and refresh tokens outlive a restart
// with it, while a start without it, as every test's, knows only the seed.
import { describe, it, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtemp, readFile, rm, stat, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startPlatform, URLS } from "./harness.mjs";
import { DEMO } from "../../tests/platform/fixtures/world.mjs";

const post = async (path, body) => {
  const res = await fetch(`${URLS.rest}${path}`, { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify(body) });
  return { status: res.status, ...(await res.json()) };
};
const refresh = (refreshToken) => post("/api/auth/refresh", { refreshToken });

async function stop(child) {
  if (!child || child.exitCode !== null) return;
  const gone = new Promise((ok) => child.once("exit", ok));
  child.kill();
  await gone;
}

describe("the platform's state file", () => {
  let platform;
  const dirs = [];
  after(async () => {
    await stop(platform);
    for (const d of dirs) await rm(d, { recursive: true, force: true });
  });
  const restart = async (args) => {
    await stop(platform);
    platform = await startPlatform({ args });
  };

  it("keeps sessions and refresh tokens across a restart; without it the platform starts from the seed", async () => {
    const dir = await mkdtemp(join(tmpdir(), "platform-state-"));
    dirs.push(dir);
    const file = join(dir, "state.json");
    await restart(["--state", file]);
    const signedIn = await post("/api/auth/login", DEMO);
    assert.equal(signedIn.success, true);
    const rotated = await refresh(signedIn.refreshToken);
    assert.equal(rotated.success, true);
    assert.equal((await stat(file)).mode & 0o777, 0o600, "refresh tokens are the owner's to read");

    await restart(["--state", file]);
    // The used token stays used; the one it was rotated into goes on working, once.
    const cases = [
      [signedIn.refreshToken, 409, "REFRESH_TOKEN_RACE"],
      [rotated.refreshToken, 200, undefined],
      ["rt_never_issued", 401, "INVALID_REFRESH_TOKEN"],
    ];
    for (const [token, status, error] of cases) {
      const r = await refresh(token);
      assert.deepEqual([r.status, r.error], [status, error], token);
    }
    const kept = await readFile(file, "utf8");

    await restart([]);
    assert.equal((await refresh(rotated.refreshToken)).error, "INVALID_REFRESH_TOKEN", "a start without the file knows no session");
    assert.equal(await readFile(file, "utf8"), kept, "a start without the file leaves it alone");
  });

  it("a state file that is not JSON: the platform starts from the seed and writes a good one at the next change", async () => {
    const dir = await mkdtemp(join(tmpdir(), "platform-state-"));
    dirs.push(dir);
    const file = join(dir, "state.json");
    await writeFile(file, "{ not json");
    await restart(["--state", file]);
    assert.equal((await refresh("rt_anything")).error, "INVALID_REFRESH_TOKEN");
    assert.equal((await post("/api/auth/login", DEMO)).success, true);
    assert.match(await readFile(file, "utf8"), /"sessions":\{"s_/, "the next change writes a good file");
  });
});
