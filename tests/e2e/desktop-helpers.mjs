// Shared pieces of the desktop e2e tests: the settings file, bridge calls from the page, a
// stand-in status-notifier tray and a shim that hides the indicator library.
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { run, waitFor } from './lib/env.mjs';

const here = dirname(fileURLToPath(import.meta.url));

export const configDir = (desk) => join(desk.dirs.config, 'com.corvel.app');
export const settingsFile = (desk) => join(configDir(desk), 'desktop_settings.json');
export const windowStateFile = (desk) => join(configDir(desk), '.window-state.json');
export const NO_TRAY = 'no status-notifier tray on the session bus';
export const NO_LIBRARY = 'Failed to load ayatana-appindicator3 or appindicator3 dynamic library';

export async function writeSettings(desk, text) {
  await mkdir(configDir(desk), { recursive: true, mode: 0o700 });
  await writeFile(settingsFile(desk), text);
}

export const readText = (path) => readFile(path, 'utf8').catch(() => null);

/** Runs each [command, args] through the page's bridge, in order: [{ok, value|error}]. */
export function invokeAll(drivenRun, calls) {
  return drivenRun.wd.executeAsync(
    `const [calls] = args;
     const out = [];
     for (const [cmd, a] of calls) {
       try { out.push({ ok: true, value: await window.__CORVEL_HOST__.invoke(cmd, a) }); }
       catch (e) { out.push({ ok: false, error: typeof e === 'string' ? e : String(e) }); }
     }
     return out;`,
    calls,
  );
}

export async function invoke(drivenRun, cmd, args = {}) {
  const [r] = await invokeAll(drivenRun, [[cmd, args]]);
  return r;
}

/** Waits until text() contains needle; returns the whole text. */
export function waitText(text, needle, { timeoutMs = 15_000, what } = {}) {
  return waitFor(async () => {
    const t = await text();
    return t.includes(needle) && t;
  }, { timeoutMs, what: what ?? JSON.stringify(needle) });
}

/** A status-notifier watcher on the desktop's bus; `items()` counts registered items. */
export async function startTray(desk) {
  // Debian's interpreter: python3-gi lives there, whatever python3 comes first on PATH.
  const p = desk.spawn('/usr/bin/python3', [join(here, 'desktop_tray_watcher.py')], { name: 'tray', stdin: 'pipe' });
  await waitText(() => Promise.resolve(p.stdout), 'ready\n', { what: `the tray stand-in (${p.stderr})` });
  return {
    proc: p,
    items: () => p.stdout.split('\n').filter((l) => l.startsWith('registered ')).length,
    /** `click(label)` picks a menu entry; `click()` is a middle click on the icon. */
    async click(label) {
      const before = p.stdout.length;
      p.child.stdin.write(label === undefined ? 'middle\n' : `click ${label}\n`);
      label ??= 'middle';
      const line = await waitFor(() => {
        const rest = p.stdout.slice(before);
        return rest.includes('\n') && rest.split('\n')[0];
      }, { what: `the tray stand-in to click ${label}` });
      if (line !== `clicked ${label}`) throw new Error(`tray click failed: ${line}`);
    },
  };
}

/** Builds an LD_PRELOAD shim under which no indicator library can be loaded. */
export async function indicatorShim(desk) {
  const src = join(desk.root, 'no-indicator.c');
  const lib = join(desk.root, 'no-indicator.so');
  await writeFile(
    src,
    `#define _GNU_SOURCE
#include <dlfcn.h>
#include <string.h>
void* dlopen(const char* name, int flags) {
  static void* (*real)(const char*, int);
  if (!real) real = (void* (*)(const char*, int))dlsym(RTLD_NEXT, "dlopen");
  if (name && strstr(name, "appindicator")) return 0;
  return real(name, flags);
}
`,
  );
  await run('cc', ['-shared', '-fPIC', '-o', lib, src, '-ldl']);
  return lib;
}
