// The real program saves the recovery codes' "Download .txt" into the desktop's download
// folder: the page's own blob link becomes a download, not a page and not a browser launch.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { DesktopEnv, waitFor } from './lib/env.mjs';
import { corvelBin, launchDriven } from './lib/corvel.mjs';
import { startPlatform } from './lib/platform.mjs';
import { readText, stubOpener } from './lib/desktop.mjs';
import { signInThroughPage } from './lib/page.mjs';
import { DEMO } from '../platform/fixtures/world.mjs';
import { totp } from '../platform/totp.mjs';

/** Page code: presses the button with this text; false while there is none to press. */
function press(label) {
  const b = [...document.querySelectorAll('button')].find((x) => x.textContent.trim() === label && !x.disabled);
  if (!b) return false;
  b.click();
  return true;
}

/** Page code: types into the field with this placeholder the way typing does. */
function type(placeholder, value) {
  const el = document.querySelector(`input[placeholder="${placeholder}"]`);
  if (!el) return false;
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, value);
  el.dispatchEvent(new Event('input', { bubbles: true }));
  return true;
}

describe('recovery codes saved from the real window', { timeout: 240_000 }, () => {
  let desk;
  let platform;
  let downloads;
  let opener;
  const seen = {};

  before(
    async () => {
      platform = await startPlatform();
      desk = await DesktopEnv.create({ name: 'recovery-download' });
      // GLib reads the download folder from the user's XDG folder list.
      downloads = join(desk.home, 'Downloads');
      await mkdir(downloads, { recursive: true });
      await writeFile(join(desk.dirs.config, 'user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n');
      opener = await stubOpener(desk);
      const run = await launchDriven(desk, corvelBin(), { env: opener.env });
      try {
        await run.waitLoaded();
        await signInThroughPage(run, DEMO);
        await run.wd.navigate('app://localhost/settings?tab=password');
        await waitFor(() => run.wd.inPage(press, 'Enable 2FA'), { timeoutMs: 20_000, what: 'the Enable 2FA button' });
        const secret = await waitFor(() => run.wd.inPage(() => document.querySelector('[data-testid="totp-secret"]')?.textContent.trim()), {
          timeoutMs: 15_000,
          what: 'the enrolment secret',
        });
        await run.wd.inPage(type, '000000', totp(secret));
        await waitFor(() => run.wd.inPage(press, 'Verify & Enable'), { what: 'Verify & Enable' });
        seen.codes = await waitFor(async () => {
          const codes = await run.wd.inPage(() => [...document.querySelectorAll('[data-testid="recovery-codes"] li')].map((li) => li.textContent.trim()));
          return codes.length > 0 && codes;
        }, { timeoutMs: 15_000, what: 'the recovery codes' });
        seen.before = Date.now();
        await run.wd.inPage(press, 'Download .txt');
        const file = join(downloads, 'corvel-recovery-codes.txt');
        seen.text = await waitFor(() => readText(file), { timeoutMs: 20_000, what: 'the saved file' });
        seen.url = await run.wd.url();
        seen.dialogOpen = await run.wd.inPage(() => !!document.querySelector('[data-testid="recovery-codes"]'));
        seen.opened = (await readText(opener.opened)) ?? '';
      } finally {
        await run.close();
      }
    },
    { timeout: 200_000 },
  );

  after(async () => {
    await desk?.teardown();
    await platform?.stop();
  });

  it('leaves the exact file in the download folder', () => {
    const lines = seen.text.split('\n');
    assert.equal(lines.at(-1), '', 'every line ends in a line break');
    assert.deepEqual(lines.slice(0, 2), ['Corvel two-factor recovery codes', 'Keep these somewhere safe. Each code works once.']);
    const stamp = /^Generated: (\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)$/.exec(lines[2]);
    assert.ok(stamp, lines[2]);
    assert.ok(Math.abs(Date.parse(stamp[1]) - seen.before) < 60_000);
    assert.deepEqual(lines.slice(3, -1), seen.codes);
    assert.equal(seen.codes.length, 10);
  });

  it('stays on the page with the codes and hands nothing to the browser', () => {
    assert.equal(seen.url, 'app://localhost/settings?tab=password');
    assert.equal(seen.dialogOpen, true);
    assert.equal(seen.opened, '');
  });
});
