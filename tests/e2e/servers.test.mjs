// A server in the real window: the demo account opens a server from the rail, lands in its
// resolved channel, switches channel from the list, and copies the server's invite link from
// the rail's menu onto the desktop's clipboard.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { run as runCommand, waitFor } from './lib/env.mjs';
import { splashGone } from './lib/page.mjs';
import { endSignedInDesktop, signedInDesktop } from './lib/signed-in.mjs';
import { URLS } from '../platform/ports.mjs';

/** Page code: the path and the open channel's header name. */
const where = () => ({ path: location.pathname, header: document.querySelector('.channel-header-name')?.textContent ?? null });

/** Page code: opens the rail's menu of a server the way a right click does. */
function openServerMenu(serverId) {
  const icon = document.querySelector(`.server-rail .rail-server[data-server-id="${serverId}"]`);
  const box = icon.getBoundingClientRect();
  icon.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2, clientX: box.x + box.width / 2, clientY: box.y + box.height / 2 }));
}

describe('a server from the rail in the real window', { timeout: 300_000 }, () => {
  let platform;
  let desk;
  let run;

  const click = async (using, value) => {
    const el = await run.wd.s('POST', '/element', { using, value });
    await run.wd.s('POST', `/element/${Object.values(el)[0]}/click`, {});
  };

  before(async () => {
    ({ platform, desk, run } = await signedInDesktop('servers'));
    await splashGone(run);
  }, { timeout: 120_000 });

  after(() => endSignedInDesktop({ run, desk, platform }));

  it('opens the resolved channel, switches channel, and puts the invite link on the clipboard', async () => {
    await run.wd.inPage(() => window.__corvelTest.markup.navigate('/dashboard'));
    await waitFor(() => run.wd.inPage(() => !!document.querySelector('.server-rail .rail-server[data-server-id="s_hq"]')), { timeoutMs: 30_000, what: 'Demo HQ on the rail' });

    await click('css selector', '.server-rail .rail-server[data-server-id="s_hq"]');
    const landed = await waitFor(async () => {
      const w = await run.wd.inPage(where);
      return w.header === '#general' ? w : null;
    }, { timeoutMs: 30_000, what: 'the resolved channel' });
    assert.equal(landed.path, '/servers/s_hq/channels/c_hq_general');

    await click('css selector', '.channel-row[data-channel-id="c_hq_games"]');
    const switched = await waitFor(async () => {
      const w = await run.wd.inPage(where);
      return w.header === '#games' ? w : null;
    }, { timeoutMs: 20_000, what: 'the other channel' });
    assert.equal(switched.path, '/servers/s_hq/channels/c_hq_games');

    await run.wd.inPage(openServerMenu, 's_hq');
    await click('xpath', "//*[contains(@class,'server-menu')]//*[@role='menuitem' and normalize-space()='Invite People']");
    await waitFor(() => run.wd.inPage(() => [...document.querySelectorAll('[data-sonner-toast]')].some((el) => el.textContent.includes('Invite Copied'))), {
      timeoutMs: 10_000,
      what: 'the copied notice',
    });
    const copied = await waitFor(async () => (await runCommand('xclip', ['-selection', 'clipboard', '-o'], { env: desk.vars, allowFail: true })).trim() || null, {
      timeoutMs: 10_000,
      what: 'the link on the clipboard',
    });
    assert.equal(copied, `${URLS.rest}/invite/demohq`);
  });
});
