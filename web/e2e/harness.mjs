// Browser-test harness: serves a built dist/, starts the test platform, drives Debian's
// Chromium through playwright-core. Requests to any other host fail the test.
import { createServer } from "node:http";
import { spawn } from "node:child_process";
import { readFileSync, existsSync, statSync } from "node:fs";
import { extname, join, resolve } from "node:path";
import { connect } from "node:net";
import { after, before } from "node:test";
import { chromium } from "playwright-core";
import { LISTENING, PLATFORM_PORTS, PORTS, URLS } from "../../tests/platform/ports.mjs";

export const DIST = process.env.CORVEL_E2E_DIST ?? resolve(import.meta.dirname, ".dist");
export { PORTS, URLS };
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".json": "application/json", ".woff2": "font/woff2", ".svg": "image/svg+xml", ".png": "image/png" };

// Resolves like the shell's asset set: exact, then .html, then /index.html, else the main page.
function resolveAsset(path) {
  let p = path.endsWith("/") ? path.slice(0, -1) : path;
  p = decodeURIComponent(p);
  p = p === "" ? "index.html" : p.replace(/^\//, "");
  for (const c of [p, `${p}.html`, `${p}/index.html`, "index.html"]) {
    const f = join(DIST, c);
    if (f.startsWith(DIST) && existsSync(f) && statSync(f).isFile()) return f;
  }
  return null;
}

export function startStaticServer() {
  const server = createServer((req, res) => {
    const file = resolveAsset(new URL(req.url, "http://x").pathname);
    if (!file) return void res.writeHead(404).end();
    res.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "text/html", "Cache-Control": "no-store" });
    res.end(readFileSync(file));
  });
  return new Promise((ok) => server.listen(0, "127.0.0.1", () => ok({ server, origin: `http://127.0.0.1:${server.address().port}` })));
}

// True once nothing listens on the port (a platform of the previous file may still be exiting).
function portFree(port) {
  return new Promise((ok) => {
    const sock = connect({ port, host: "127.0.0.1" });
    sock.once("connect", () => (sock.destroy(), ok(false)));
    sock.once("error", () => ok(true));
  });
}

/**
 * `live`: the world moves on its own, as the demo run has it (people talk, come and go).
 * `args`: more of the platform's own flags (a state file, say).
 */
export async function startPlatform({ live = false, args = [] } = {}) {
  const dir = resolve(import.meta.dirname, "../../tests/platform");
  for (const end = Date.now() + 10_000; Date.now() < end; ) {
    const free = await Promise.all(LISTENING.map(portFree));
    if (free.every(Boolean)) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  const child = spawn(process.execPath, ["server.mjs", "--seed", "fixtures/default.json", ...(live ? ["--live"] : []), ...args], {
    cwd: dir,
    stdio: ["ignore", "pipe", "inherit"],
  });
  await new Promise((ok, fail) => {
    child.stdout.on("data", (d) => String(d).includes("platform ready") && ok());
    child.once("exit", (code) => fail(new Error(`test platform exited with ${code}`)));
  });
  return child;
}

// Polls fn until it gives a truthy value, which it returns.
export async function until(what, fn, timeout = 8000) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 40));
  }
}

export async function control(path, body) {
  const r = await fetch(`${URLS.control}${path}`, {
    method: body === undefined ? "GET" : "POST",
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return r.json();
}

// playwright-core gives every launch a fresh, temporary user-data folder.
export async function launchBrowser(extraArgs = []) {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
      "--disable-quic",
      // The platform's named hosts live on this machine.
      "--host-resolver-rules=MAP *.corvel.test 127.0.0.1",
      ...extraArgs,
    ],
  });
}

// Stub of the desktop bridge: records calls, answers from handlers set per test.
function bridgeStub() {
  const calls = [];
  const handlers = {};
  const listeners = new Map();
  let nextId = 1;
  window.__bridgeCalls = calls;
  window.__bridgeHandlers = handlers;
  window.__bridgeDeliver = (event, payload) => {
    for (const [id, l] of listeners) if (l.event === event) l.fn({ event, id, payload });
  };
  window.__CORVEL_HOST__ = {
    label: "main",
    invoke(command, args) {
      calls.push({ command, args });
      const h = handlers[command];
      try {
        return Promise.resolve(h ? h(args) : null);
      } catch (e) {
        return Promise.reject(String(e));
      }
    },
    __register(event, fn) {
      const id = nextId++;
      listeners.set(id, { event, fn });
      return id;
    },
    __unregister(id) {
      listeners.delete(id);
    },
  };
}

/**
 * A fresh page; `desktop: false` leaves out the bridge (website mode). The notification soft
 * prompt counts as answered unless `pushPrompt` is set, so a push does not cover the screen.
 */
export async function openPage(browser, origin, t, { desktop = true, init, pushPrompt = false } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const foreign = [];
  await context.route("**/*", (route) => {
    const u = new URL(route.request().url());
    const local = u.origin === origin || (u.hostname === "127.0.0.1" && PLATFORM_PORTS.includes(Number(u.port)));
    if (local || u.protocol === "data:") return route.continue();
    foreign.push(u.href);
    return route.abort();
  });
  if (desktop) await context.addInitScript(bridgeStub);
  if (!pushPrompt) {
    await context.addInitScript(() => {
      try {
        if (location.protocol.startsWith("http") && !localStorage.getItem("corvel-push-prompt")) localStorage.setItem("corvel-push-prompt", '{"settled":true}');
      } catch {
        // pages without storage have no prompt either
      }
    });
  }
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e));
  // The page's own warnings and errors, told with a failure.
  const said = [];
  page.on("console", (m) => ["error", "warning"].includes(m.type()) && said.push(`${new Date().toISOString().slice(11, 23)} ${m.type()}: ${m.text()}`));
  t.after(async () => {
    if (t.passed === false) for (const line of said.slice(-40)) t.diagnostic(`page console: ${line}`);
    if (t.passed === false || foreign.length) {
      const dir = resolve(import.meta.dirname, ".results");
      await page.screenshot({ path: join(dir, `${t.name.replace(/\W+/g, "_")}.png`) }).catch(() => {});
    }
    await context.close();
    if (foreign.length) throw new Error(`requests to foreign hosts: ${foreign.join(", ")}`);
  });
  return { page, context, errors };
}

/**
 * The browser and the static site for a whole test file, and the test platform with
 * `platform: true`; started before its first test, stopped after its last.
 */
export function setUpRig({ platform: withPlatform = false, live = false } = {}) {
  let browser, site, platform;
  before(async () => {
    [browser, site, platform] = await Promise.all([launchBrowser(), startStaticServer(), withPlatform ? startPlatform({ live }) : undefined]);
  });
  after(async () => {
    await browser?.close();
    site?.server.close();
    platform?.kill();
  });
  return {
    get origin() {
      return site.origin;
    },
    open: (t, opts) => openPage(browser, site.origin, t, opts),
  };
}

/** Drives a page's bridge stub: delivers host events, reads and clears the recorded calls. */
export function bridgeOf(page) {
  return {
    deliver: (event, payload) => page.evaluate(([e, p]) => window.__bridgeDeliver(e, p), [event, payload]),
    calls: () => page.evaluate(() => window.__bridgeCalls.map((c) => ({ command: c.command, args: c.args }))),
    clearCalls: () => page.evaluate(() => (window.__bridgeCalls.length = 0)),
  };
}

export const DEMO_ACCOUNT = ["demo@corvel.test", "corvel-demo-2026", ""];

/**
 * Real time, for a test that asserts something does not happen within it: room for a request
 * the page would let out to arrive, or for a timer that should not be there to fire.
 */
export const nothingWithin = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * Stops the page's clock (installing it if need be) a moment ahead of the page's own time; from
 * then on its timers and Date.now move only as the test runs the clock. The page's time runs on
 * while it is read, so a moment that has passed already is taken again, further ahead each time:
 * on a busy machine the round trip alone may take longer than the first margin, every time.
 */
export async function pauseClock(page) {
  for (let margin = 500; ; margin *= 2) {
    const at = (await page.evaluate(() => Date.now())) + margin;
    try {
      return await page.clock.pauseAt(at);
    } catch (e) {
      if (!String(e).includes("to the past") || margin >= 16_000) throw e;
    }
  }
}

/** Waits `n` animation frames: a change made before them has been rendered. */
export const frames = (page, n = 2) =>
  page.evaluate(
    (n) =>
      new Promise((ok) => {
        const step = (i) => (i ? requestAnimationFrame(() => step(i - 1)) : ok());
        step(n);
      }),
    n,
  );

/** Signs the page in through the session hooks and waits for the gateway. */
export async function signIn(page, account = DEMO_ACCOUNT) {
  await page.waitForFunction(() => window.__corvelTest?.session && !window.__corvelTest.session.state().isLoading);
  if (!(await page.evaluate((a) => window.__corvelTest.session.login(...a), account))) throw new Error(`sign-in as ${account[0]} failed`);
  await page.waitForFunction(() => window.__corvelTest.gateway.state().connected);
  await connectionSettled(page);
}

/**
 * A connection banner (shown only after a connection was lost) goes at the first status sample
 * after reconnecting and moves everything below it up; tests that click or measure wait for it to go.
 */
export function connectionSettled(page) {
  return page.locator(".gateway-banner").waitFor({ state: "detached", timeout: 5_000 });
}

/** Signs the demo account in on the website's own sign-in page, which hands over to the main page. */
export async function signInOnWebsite(page) {
  await page.getByLabel("Email").fill("demo@corvel.test");
  await page.getByLabel("Password", { exact: true }).fill("corvel-demo-2026");
  await page.getByRole("button", { name: "Sign in" }).click();
  await page.waitForFunction(() => window.__corvelTest?.gateway?.state().connected, null, { timeout: 15_000 });
  await connectionSettled(page);
}

/**
 * Records the addresses the page pushes from now on. A `?msg=` key leaves the address once its
 * message is shown, so a test that reads `location` may miss it.
 */
export function recordPushes(page) {
  return page.evaluate(() => {
    const push = history.pushState;
    window.__pushed = [];
    history.pushState = function (state, unused, url) {
      window.__pushed.push(String(url));
      return push.call(this, state, unused, url);
    };
  });
}

export const pushedAddresses = (page) => page.evaluate(() => window.__pushed);

/** A client-side navigation, as a link inside the app makes. */
export function navigateInPage(page, path) {
  return page.evaluate((p) => {
    history.pushState(null, "", p);
    dispatchEvent(new PopStateEvent("popstate"));
  }, path);
}

/** A fresh page signed in as `account` (the demo account by default) with `path` open and its first message drawn. */
export async function openConversationAs(rig, t, account, path) {
  const opened = await rig.open(t);
  await opened.page.goto(rig.origin);
  await signIn(opened.page, account);
  await navigateInPage(opened.page, path);
  await opened.page.waitForSelector(".message-list-scroller [data-message-id]");
  return opened;
}

/** After a platform reset, a fresh page signed in as the demo account with `path` open. */
export async function openSignedInAt(rig, t, path) {
  await control("/reset", {});
  const opened = await rig.open(t);
  await opened.page.goto(rig.origin);
  await signIn(opened.page);
  await navigateInPage(opened.page, path);
  return opened;
}

/** After a platform reset, a fresh page signed in as the demo account with `path` open and its first message drawn. */
export async function openSignedIn(rig, t, path) {
  await control("/reset", {});
  return openConversationAs(rig, t, undefined, path);
}

export const messageRow = (page, id) => page.locator(`.message-row[data-message-id="${id}"]`);

// A scroll closes the menu, and a scroll of the list can be reported a moment after the
// right click that opened it: the click is repeated until the menu stays.
/** Opens a message's menu with a right click; its entries' texts. */
export async function openMessageMenu(page, id) {
  const items = page.locator(".context-menu [role=menuitem]");
  for (let attempt = 0; ; attempt++) {
    await messageRow(page, id).scrollIntoViewIfNeeded();
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await messageRow(page, id).click({ button: "right" });
    const open = await items.first().waitFor({ timeout: 1500 }).then(() => true, () => false);
    if (open && (await page.evaluate(() => new Promise((r) => setTimeout(() => r(!!document.querySelector(".context-menu")), 150))))) break;
    if (attempt === 3) throw new Error("the message menu did not stay open");
  }
  return items.allInnerTexts();
}

export async function chooseInMenu(page, id, label) {
  await openMessageMenu(page, id);
  await page.locator(".context-menu [role=menuitem]", { hasText: label }).click();
}

export const toastShown = (page, text) => until(`the notice "${text}"`, async () => (await page.locator("[data-sonner-toast]", { hasText: text }).count()) > 0);

/**
 * How an EmojiInk layer draws the emoji of the text field `selector`: the advance the field
 * gives an emoji and, per emoji picture, how far it is from where the field's own font puts
 * that emoji on the first line (canvas measured) and its width, both in hundredths of the font size.
 */
export const inkLayout = (page, selector) =>
  page.evaluate(async (css) => {
    const field = document.querySelector(css);
    const look = getComputedStyle(field);
    await document.fonts.load(look.font, "😀");
    const ctx = document.createElement("canvas").getContext("2d");
    ctx.font = look.font;
    const left = field.getBoundingClientRect().left + parseFloat(look.borderLeftWidth) + parseFloat(look.paddingLeft);
    const size = parseFloat(look.fontSize);
    let before = "";
    const out = [];
    for (const e of field.parentElement.querySelectorAll(".emoji-ink-emoji")) {
      before = field.value.slice(0, field.value.indexOf(e.firstChild.textContent, before.length));
      const picture = e.querySelector(".emoji").getBoundingClientRect();
      out.push({ key: e.dataset.emoji, offBy: Math.round(Math.abs(picture.left - left - ctx.measureText(before).width)), ofLine: Math.round((picture.width / size) * 100) });
      before += e.firstChild.textContent;
    }
    return { emojiAdvance: Math.round((ctx.measureText("😀").width / size) * 100), out };
  }, selector);
