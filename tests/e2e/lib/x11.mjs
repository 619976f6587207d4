// Reads the X server's view of a window through the stock X utilities.
import { run, waitFor } from './env.mjs';

/** Ids of the visible top-level windows of pid (optionally with exactly this title). */
export async function windowsOf(env, pid, title) {
  const args = ['search', '--all', '--onlyvisible', '--pid', String(pid)];
  if (title !== undefined) args.push('--name', `^${title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`);
  const out = await run('xdotool', args, { env: env.vars, allowFail: true });
  return out.split('\n').filter(Boolean).map(Number);
}

/** Waits until pid has mapped a window (with this title when given) and returns its id. */
export async function waitForWindow(env, pid, { title, timeoutMs = 30_000 } = {}) {
  const pick = async () => (await windowsOf(env, pid, title))[0];
  return waitFor(pick, {
    timeoutMs,
    intervalMs: 100,
    what: `a mapped window of pid ${pid}${title ? ` titled "${title}"` : ''}`,
  });
}

/** Absolute position and size of a window, as xwininfo reports them. */
export async function geometry(env, id) {
  const out = await run('xwininfo', ['-id', String(id)], { env: env.vars });
  const num = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(out)?.[1]);
  return {
    x: num('Absolute upper-left X'),
    y: num('Absolute upper-left Y'),
    width: num('Width'),
    height: num('Height'),
    mapState: /Map State:\s+(\w+)/.exec(out)?.[1],
  };
}

/** Raw xprop output for the given properties of a window. */
export async function props(env, id, names) {
  return run('xprop', ['-id', String(id), ...names], { env: env.vars });
}

/** The _MOTIF_WM_HINTS cardinals {flags, functions, decorations, inputMode, status}, or null. */
export async function motifHints(env, id) {
  const out = await props(env, id, ['_MOTIF_WM_HINTS']);
  const m = /_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = (.*)/.exec(out);
  if (!m) return null;
  const [flags, functions, decorations, inputMode, status] = m[1].split(',').map((s) => Number(s.trim()));
  return { flags, functions, decorations, inputMode, status };
}

/** The frame the window manager drew around the window: [left, right, top, bottom]. */
export async function frameExtents(env, id) {
  const out = await props(env, id, ['_NET_FRAME_EXTENTS']);
  const m = /_NET_FRAME_EXTENTS\(CARDINAL\) = (.*)/.exec(out);
  return m ? m[1].split(',').map((s) => Number(s.trim())) : null;
}

/** Minimum size from WM_NORMAL_HINTS, or null when the window sets none. */
export async function minSize(env, id) {
  const out = await props(env, id, ['WM_NORMAL_HINTS']);
  const m = /minimum size: (\d+) by (\d+)/.exec(out);
  return m ? { width: Number(m[1]), height: Number(m[2]) } : null;
}

export async function windowName(env, id) {
  return (await run('xdotool', ['getwindowname', String(id)], { env: env.vars })).replace(/\n$/, '');
}

/** Asks the window manager to close the window, as its close button would. */
export async function closeByWindowManager(env, id) {
  await run('wmctrl', ['-i', '-c', `0x${id.toString(16)}`], { env: env.vars });
}

/** Asks for a new size the way another client would (the window manager applies the hints). */
export async function requestSize(env, id, width, height) {
  await run('xdotool', ['windowsize', String(id), String(width), String(height)], { env: env.vars });
}
