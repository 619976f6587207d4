// A small W3C WebDriver client over fetch, enough for WebKitWebDriver.
import { waitFor } from './env.mjs';

export class WebDriverError extends Error {
  constructor(method, path, status, value) {
    super(`${method} ${path} → ${status}: ${value?.error ?? ''} ${value?.message ?? JSON.stringify(value)}`);
    this.status = status;
    this.value = value;
  }
}

export class WebDriver {
  constructor(port) {
    this.base = `http://127.0.0.1:${port}`;
    this.sessionId = null;
  }

  async request(method, path, body, timeoutMs = 30_000) {
    const res = await fetch(this.base + path, {
      method,
      headers: body === undefined ? {} : { 'content-type': 'application/json; charset=utf-8' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(timeoutMs),
    });
    const json = await res.json().catch(() => ({}));
    if (!res.ok) throw new WebDriverError(method, path, res.status, json.value);
    return json.value;
  }

  async waitReady(timeoutMs = 15_000) {
    await waitFor(async () => (await this.request('GET', '/status', undefined, 2_000))?.ready, {
      timeoutMs,
      what: 'WebKitWebDriver',
    });
  }

  async newSession(browserOptions, timeoutMs = 60_000) {
    const value = await this.request(
      'POST',
      '/session',
      { capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': browserOptions } } },
      timeoutMs,
    );
    this.sessionId = value.sessionId;
    await this.s('POST', '/timeouts', { script: 60_000, pageLoad: 30_000 });
    return value;
  }

  s(method, path, body, timeoutMs) {
    if (!this.sessionId) throw new Error('no WebDriver session');
    return this.request(method, `/session/${this.sessionId}${path}`, body, timeoutMs);
  }

  execute(script, ...args) {
    return this.s('POST', '/execute/sync', { script, args });
  }

  /** Runs an async function body: `script` is the body of an async function of `args`. */
  executeAsync(script, ...args) {
    const wrapped = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${script} })(...Array.prototype.slice.call(arguments, 0, -1))
        .then((value) => done({ ok: true, value }), (e) => done({ ok: false, error: String(e && e.stack || e) }));`;
    return this.s('POST', '/execute/async', { script: wrapped, args }, 90_000).then((r) => {
      if (!r.ok) throw new Error(`script failed in the page: ${r.error}`);
      return r.value;
    });
  }

  url() {
    return this.s('GET', '/url');
  }

  title() {
    return this.s('GET', '/title');
  }

  navigate(url) {
    return this.s('POST', '/url', { url });
  }

  windowRect() {
    return this.s('GET', '/window/rect');
  }

  setWindowRect(rect) {
    return this.s('POST', '/window/rect', rect);
  }

  async deleteSession() {
    if (!this.sessionId) return;
    try {
      await this.s('DELETE', '', undefined, 10_000);
    } catch {
      /* the browser may be gone already */
    }
    this.sessionId = null;
  }
}
