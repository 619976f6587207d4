import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { control, launchBrowser, openPage, startPlatform, startStaticServer } from "./harness.mjs";

let browser, site, platform;
before(async () => {
  [browser, site, platform] = await Promise.all([launchBrowser(), startStaticServer(), startPlatform()]);
});
after(async () => {
  await browser?.close();
  site?.server.close();
  platform?.kill();
});

const ALICE = ["alice@example.com", "correct-horse-9"];

async function until(what, fn, timeout = 8000) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 40));
  }
}

const received = async (event) => (await control("/gateway/received")).filter((r) => r.event === event);
const gw = (page) => page.evaluate(() => window.__corvelTest.gateway.state());
const connections = () => control("/gateway/connections");

async function signIn(page, { watch = [] } = {}) {
  await page.goto(site.origin);
  await page.waitForSelector('[data-view="signed-out"]', { state: "attached" });
  if (watch.length) await page.evaluate((w) => window.__corvelTest.gateway.watch(...w), watch);
  assert.equal(await page.evaluate(([e, p]) => window.__corvelTest.session.login(e, p, ""), ALICE), true);
  await until("the gateway to connect", async () => (await gw(page)).connected && (await gw(page)).sessionId);
}

describe("gateway connection", () => {
  it("connects after sign-in, authenticates with the session's token and routes SESSION_READY", async (t) => {
    await control("/reset", {});
    const { page, errors } = await openPage(browser, site.origin, t);
    await signIn(page, { watch: ["SESSION_READY"] });
    const jwt = await page.evaluate(() => window.__corvelTest.session.state().jwt);
    const [auth] = await received("authenticate");
    assert.deepEqual(auth.payload, { jwt, suppressIntents: 0 });
    const seen = await until("SESSION_READY", () => page.evaluate(() => window.__corvelTest.gateway.seen()).then((s) => s.length && s));
    assert.equal(seen[0].event, "SESSION_READY");
    assert.equal(seen[0].payload._seq, 1);
    const [beat] = await until("a heartbeat", () => received("heartbeat").then((r) => r.length && r));
    assert.deepEqual(beat.payload, { userId: "u_alice", activeServerId: null, jwt });
    assert.equal((await connections()).length, 1);
    assert.deepEqual(errors, []);
  });
});
