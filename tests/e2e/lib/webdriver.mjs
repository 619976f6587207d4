// A small W3C WebDriver client over fetch, enough for WebKitWebDriver.
import { waitFor } from './env.mjs';

export class WebDriverError extends Error {
  constructor(method, path, status, value) {
    super(`${method} ${path} → ${status}: ${value?.error ?? ''} ${value?.message ?? JSON.stringify(value)}`);
    this.status = status;
    this.value = value;
  }
}

// The function's source, checked here: a method or a bound or native function has no source
// that reads back as an expression, and would fail only once in the page.
const checked = new WeakMap();
function pageFunction(fn) {
  if (typeof fn !== 'function') throw new TypeError('inPage takes a function');
  let known = checked.get(fn);
  if (!known) {
    const source = Function.prototype.toString.call(fn);
    try {
      new Function(`return (${source});`);
    } catch (e) {
      throw new TypeError(`inPage needs a function or arrow expression, not: ${source.slice(0, 80)} (${e.message})`);
    }
    known = { source, isAsync: Object.prototype.toString.call(fn) === '[object AsyncFunction]' };
    checked.set(fn, known);
  }
  return known;
}

// The page side of inPage: {json} with the result as JSON text ({} for undefined) or {error}.
// The engine's stack text leaves out the message, so the error carries both.
const PAGE_REPLY = `const reply = (v) => (v === undefined ? {} : { json: JSON.stringify(v) });
  const failure = (e) => ({ error: e && e.stack ? String(e) + '\\n' + e.stack : String(e) });`;

const syncCall = (source) => `${PAGE_REPLY}
  try {
    const v = (${source})(...arguments);
    if (v && typeof v.then === 'function') return { error: 'a plain function gave a promise: make it async' };
    return reply(v);
  } catch (e) {
    return failure(e);
  }`;

const asyncCall = (source) => `${PAGE_REPLY}
  const done = arguments[arguments.length - 1];
  const args = Array.prototype.slice.call(arguments, 0, -1);
  Promise.resolve()
    .then(() => (${source})(...args))
    .then(reply)
    .then(done, (e) => done(failure(e)));`;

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

  /**
   * Calls `fn(...args)` in the page and resolves to its result. `fn` travels as its source
   * text, so it sees nothing of the test's scope: what it needs comes in `args` (JSON values).
   * An async function runs as the driver's async script and is awaited in the page; a plain
   * one runs as a sync script, which is how a call that navigates or ends the program must go.
   * The result comes back as JSON text, so object keys keep the order the page gave them.
   */
  async inPage(fn, ...args) {
    const { isAsync, source } = pageFunction(fn);
    const reply = isAsync
      ? await this.s('POST', '/execute/async', { script: asyncCall(source), args }, 90_000)
      : await this.s('POST', '/execute/sync', { script: syncCall(source), args });
    if (typeof reply?.error === 'string') throw new Error(`${fn.name || 'page function'} failed in the page: ${reply.error}`);
    return typeof reply?.json === 'string' ? JSON.parse(reply.json) : undefined;
  }

  /**
   * Runs an async function body given as text, as the benchmarks' scripts are: `script` is the
   * body of an async function of `args`.
   */
  executeAsync(script, ...args) {
    const wrapped = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${script} })(...Array.prototype.slice.call(arguments, 0, -1))
        .then((value) => done({ ok: true, value }), (e) => done({ ok: false, error: e && e.stack ? String(e) + '\\n' + e.stack : String(e) }));`;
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
