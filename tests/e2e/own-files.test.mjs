// Whatever sits at the names of the program's own files, it starts, shows its window and treats
// the file as unreadable: no wait on a pipe, no endless read of a device.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { statSync } from 'node:fs';
import { mkdir, readFile, stat, symlink, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { run as runCmd, waitFor } from './lib/env.mjs';
import { corvelBin, launchDirect } from './lib/corvel.mjs';
import * as x from './lib/x11.mjs';
import { configDir, desktopsPerTest, settingsFile, waitText, windowStateFile } from './lib/desktop.mjs';

const READY = '[Linux] WebKit MediaStream + WebRTC enabled\n';
const MiB = 1024 * 1024;

// Each file with its bound and a valid text for it.
const files = (desk) => [
  { path: settingsFile(desk), bound: 4 * MiB, valid: '{"close_to_tray":true}' },
  {
    path: windowStateFile(desk),
    bound: 4 * MiB,
    valid: '{"main":{"width":900,"height":700,"x":0,"y":0,"maximized":false}}',
  },
  { path: join(configDir(desk), 'integrations.json'), bound: 32 * MiB, valid: `{"port":1,"token":"${'a'.repeat(64)}"}` },
  { path: join(desk.dirs.cache, 'com.corvel.app', '.cookies'), bound: 16 * MiB, valid: null },
];

const kinds = {
  'link to /dev/zero': (f) => symlink('/dev/zero', f.path),
  'named pipe': (f) => runCmd('mkfifo', [f.path]),
  directory: (f) => mkdir(f.path),
  'one byte over the bound': (f) => writeFile(f.path, (f.valid ?? '') + ' '.repeat(f.bound + 1 - (f.valid ?? '').length)),
  'NUL after a valid object': (f) => (f.valid ? writeFile(f.path, `${f.valid}\0x`) : undefined),
  'dangling link': (f) => symlink(`${f.path}.gone`, f.path),
};

const rssKiB = async (pid) => Number(/VmRSS:\s+(\d+)/.exec(await readFile(`/proc/${pid}/status`, 'utf8'))?.[1]);

describe("the program's own files", { timeout: 400_000 }, () => {
  const desktop = desktopsPerTest();

  for (const [kind, make] of Object.entries(kinds)) {
    it(`${kind} at every name: start-up, the window, the file taken as unreadable`, async () => {
      const desk = await desktop(`own-files-${kind.replace(/\W+/g, '-')}`);
      for (const f of files(desk)) {
        await mkdir(join(f.path, '..'), { recursive: true, mode: 0o700 });
        await make(f);
      }
      const p = launchDirect(desk, corvelBin());
      try {
        await waitText(() => Promise.resolve(p.stdout), READY, { timeoutMs: 30_000, what: `start-up with ${kind}` });
        await x.waitForWindow(desk, p.pid);
        assert.ok(!p.stdout.includes('[Desktop] Loaded settings'), p.stdout);
        assert.ok((await rssKiB(p.pid)) < 1024 * 1024, 'the program grew past 1 GiB');
        // The integrations file read as unreadable is replaced by the defaults, in the
        // background: the bad one is moved aside first, and a pipe or device is never read here.
        const { path, bound } = files(desk)[2];
        const integrations = await waitFor(
          async () => {
            const st = await stat(path).catch(() => null);
            return st?.isFile() && st.size <= bound && JSON.parse(await readFile(path, 'utf8'));
          },
          { what: `the integrations file written anew (${kind})` },
        );
        assert.equal(integrations.port, 38291);
      } finally {
        await p.stop();
      }
      assert.ok(statSync('/dev/zero').isCharacterDevice(), '/dev/zero was replaced');
    });
  }
});
