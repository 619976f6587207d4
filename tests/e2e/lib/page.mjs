// Calls into a driven page through WebDriver: bridge calls and recorded bus events. Every
// helper takes anything with a `wd` (a DrivenRun or a test's own wrapper of one); page code
// of its own goes through `wd.inPage(fn, ...args)`.

import { waitFor } from './env.mjs';

/** Page code: the main page root's view ("loading", "signed-out", "signed-in", "error"), or null. */
export const rootView = () => document.querySelector('#root .app-root')?.dataset.view ?? null;

/** Page code: fills the sign-in form the way typing does and submits it. */
export function fillSignIn(email, password) {
  const set = (el, value) => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, value);
    el.dispatchEvent(new Event('input', { bubbles: true }));
  };
  set(document.getElementById('login-email'), email);
  set(document.getElementById('login-password'), password);
  document.querySelector('form.auth-form button[type=submit]').click();
}

/** Opens the sign-in page, signs in with the account and waits for the main page signed in. */
export async function signInThroughPage(driven, { email, password }) {
  await driven.wd.navigate(`app://localhost/auth.html?__p=${encodeURIComponent('/login')}`);
  await waitFor(() => driven.wd.inPage(() => !!document.getElementById('login-email')), { timeoutMs: 20_000, what: 'the sign-in form' });
  await driven.wd.inPage(fillSignIn, email, password);
  await waitFor(async () => (await driven.wd.inPage(rootView)) === 'signed-in', { timeoutMs: 20_000, what: 'the main page signed in' });
}

/** Runs [command, args] pairs through the page's bridge, in order or all at once. */
async function invokeInPage(calls, together) {
  const one = async ([cmd, a]) => {
    try {
      return { ok: true, value: await window.__CORVEL_HOST__.invoke(cmd, a) };
    } catch (e) {
      return { ok: false, error: typeof e === 'string' ? e : String(e) };
    }
  };
  if (together) return Promise.all(calls.map(one));
  const out = [];
  for (const c of calls) out.push(await one(c));
  return out;
}

/** [{ok, value|error}], one per call. */
export function invokeAll(driven, calls, { together = false } = {}) {
  return driven.wd.inPage(invokeInPage, calls, together);
}

export async function invoke(driven, cmd, args = {}) {
  const [r] = await invokeAll(driven, [[cmd, args]]);
  return r;
}

/** Starts recording bus events of the given names into window.__e2eEvents as {event, payload}. */
async function recordInPage(names) {
  const host = window.__CORVEL_HOST__;
  window.__e2eEvents ??= [];
  for (const name of names) {
    const id = host.__register(name, (e) => window.__e2eEvents.push({ event: e.event, payload: e.payload }));
    await host.invoke('plugin:event|listen', { event: name, handler: id });
  }
  return true;
}

export function record(driven, names) {
  return driven.wd.inPage(recordInPage, names);
}

/**
 * Asks the program to close as the web client's own close does. A sync script, so the call
 * returns while the request is on its way; the program may end before the driver's answer
 * gets out, so the exit, not the answer, is what counts.
 */
export function requestClose(driven) {
  return driven.wd
    .inPage(() => {
      window.__CORVEL_HOST__.invoke('handle_close_request', {});
      return true;
    })
    .catch(() => {});
}

/** Waits until the start-up splash, which fades out over the drawn page, is gone: presses reach the page only then. */
export function splashGone(driven) {
  return waitFor(() => driven.wd.inPage(() => !document.getElementById('boot-splash') || getComputedStyle(document.getElementById('boot-splash')).display === 'none'), {
    timeoutMs: 20_000,
    what: 'the splash gone',
  });
}

/** Opens a channel of Demo HQ through the page's router; resolves once its first message row is drawn. */
export async function openHqChannel(driven, channel) {
  await driven.wd.inPage((c) => window.__corvelTest.markup.navigate(`/servers/s_hq/channels/${c}`), channel);
  await waitFor(() => driven.wd.inPage((c) => !!document.querySelector(`.message-list[data-conversation="${c}"] .message-row[data-message-id]`), channel), {
    timeoutMs: 30_000,
    what: `#${channel} drawn`,
  });
}
