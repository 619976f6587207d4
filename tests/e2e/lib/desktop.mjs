// Shared pieces of the desktop e2e tests: desktops made per test, the settings file, a
// stubbed desktop opener, a stand-in status-notifier tray and a shim that hides the
// indicator library.
import { after } from 'node:test';
import { chmod, mkdir, readFile, writeFile } from 'node:fs/promises';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { DesktopEnv, run, waitFor } from './env.mjs';

const tests = join(dirname(fileURLToPath(import.meta.url)), '..');

/** Called in a describe block: `desktop(name)` makes a desktop, all torn down after the block. */
export function desktopsPerTest() {
  const desks = [];
  after(async () => {
    for (const d of desks) await d.teardown();
  });
  return async (name) => {
    const d = await DesktopEnv.create({ name });
    desks.push(d);
    return d;
  };
}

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

/**
 * The desktop opener, stubbed: records every address it is handed in `opened`, one a line;
 * `env` puts it first on the program's PATH.
 */
export async function stubOpener(desk) {
  const bin = join(desk.root, 'bin');
  const opened = join(desk.root, 'opened.txt');
  await mkdir(bin, { recursive: true });
  await writeFile(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  await chmod(join(bin, 'xdg-open'), 0o755);
  return { opened, env: { PATH: `${bin}:${desk.vars.PATH}` } };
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
  const p = desk.spawn('/usr/bin/python3', [join(tests, 'desktop_tray_watcher.py')], { name: 'tray', stdin: 'pipe' });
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
