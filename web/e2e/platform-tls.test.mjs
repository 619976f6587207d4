// The platform's https listener answers the named test hosts with the REST routes.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { control, launchBrowser, startPlatform, PORTS } from "./harness.mjs";

describe("test platform over https", () => {
  let platform, browser;
  before(async () => {
    platform = await startPlatform();
    browser = await launchBrowser(["--ignore-certificate-errors"]);
  });
  after(async () => {
    await browser?.close();
    platform?.kill();
  });

  it("serves the status document on each named host", async () => {
    const { port, hosts, cert } = await control("/tls");
    assert.equal(port, PORTS.tls);
    assert.match(cert, /BEGIN CERTIFICATE/);
    const page = await browser.newPage();
    for (const host of hosts) {
      const res = await page.goto(`https://${host}:${port}/api/status`);
      assert.equal(res.status(), 200, host);
      assert.equal(JSON.parse(await res.text()).status, "ok", host);
    }
  });
});
