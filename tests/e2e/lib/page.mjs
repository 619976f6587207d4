// Calls into a driven page through WebDriver: bridge calls and recorded bus events. Every
// helper takes anything with a `wd` (a DrivenRun or a test's own wrapper of one); page code
// of its own goes through `wd.inPage(fn, ...args)`.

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
