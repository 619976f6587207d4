// Scripts run in a driven page through WebDriver: bridge calls and recorded bus events.
// Every helper takes anything with a `wd` (a DrivenRun or a test's own wrapper of one).

/**
 * Runs [command, args] pairs through the page's bridge, in order or all at once. Answers
 * travel back as JSON text, so the key order the program wrote survives the driver.
 */
const INVOKE_ALL = `
  const [calls, together] = args;
  const one = async ([cmd, a]) => {
    try { return { ok: true, value: await window.__CORVEL_HOST__.invoke(cmd, a) }; }
    catch (e) { return { ok: false, error: typeof e === 'string' ? e : String(e) }; }
  };
  if (together) return JSON.stringify(await Promise.all(calls.map(one)));
  const out = [];
  for (const c of calls) out.push(await one(c));
  return JSON.stringify(out);`;

/** [{ok, value|error}], one per call. */
export async function invokeAll(driven, calls, { together = false } = {}) {
  return JSON.parse(await driven.wd.executeAsync(INVOKE_ALL, calls, together));
}

export async function invoke(driven, cmd, args = {}) {
  const [r] = await invokeAll(driven, [[cmd, args]]);
  return r;
}

/** Starts recording bus events of the given names into window.__e2eEvents as {event, payload}. */
const RECORD = `
  const [names] = args;
  const host = window.__CORVEL_HOST__;
  window.__e2eEvents ??= [];
  for (const name of names) {
    const id = host.__register(name, (e) => window.__e2eEvents.push({ event: e.event, payload: e.payload }));
    await host.invoke('plugin:event|listen', { event: name, handler: id });
  }
  return true;`;

export function record(driven, names) {
  return driven.wd.executeAsync(RECORD, names);
}
