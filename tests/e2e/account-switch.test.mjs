// Switching accounts in the real window: the demo account signs out, Cara signs in through
// the sign-in page, and nothing of the demo account's layout, drafts or language shows to her.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor } from './lib/env.mjs';
import { rootView, signInThroughPage, splashGone } from './lib/page.mjs';
import { endSignedInDesktop, signedInDesktop } from './lib/signed-in.mjs';
import { URLS } from '../platform/ports.mjs';

const CARA = { email: 'cara@corvel.test', password: 'cara-plays-4' };

/** Page code: what of an account the page holds. */
const held = () => ({
  tabs: window.__corvelTest.layout.tabs().tabs.map((t) => `${t.kind}:${t.targetId}`),
  inbox: window.__corvelTest.notifications.inbox().entries.map((e) => e.id),
  mutes: Object.keys(window.__corvelTest.notifications.levels().channelMuteExpiry),
  lang: document.documentElement.lang,
  stored: ['corvel-drafts', 'tessmar_lastVisitedChannels', 'currentChannelId'].filter((k) => localStorage.getItem(k)),
});

/** Page code: types into the composer as a keyboard would, so the page's own handlers run. */
function typeInComposer(text) {
  const box = document.querySelector('.chat-input textarea');
  if (!box) return false;
  if (box.value === text) return true;
  Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, text);
  box.dispatchEvent(new Event('input', { bubbles: true }));
  return true;
}

describe('switching accounts in the real window', { timeout: 300_000 }, () => {
  let platform;
  let desk;
  let run;
  const page = (fn, ...args) => run.wd.inPage(fn, ...args);

  before(async () => {
    ({ platform, desk, run } = await signedInDesktop('account-switch', {
      // The demo account's own language, set before it signs in.
      prepare: async () => {
        const r = await fetch(`${URLS.control}/packs/active`, { method: 'POST', body: JSON.stringify({ userId: 'u_demo', pack: 'lp_es', locale: 'es' }) });
        assert.equal(r.status, 200);
      },
    }));
    await splashGone(run);
  }, { timeout: 120_000 });

  after(() => endSignedInDesktop({ run, desk, platform }));

  it('leaves the next account no tab, draft, language, mute or inbox entry of the first', async () => {
    await waitFor(() => page(() => document.documentElement.lang === 'es'), { timeoutMs: 20_000, what: "the demo account's language" });
    for (const [path, tab] of [['/servers/s_den/channels/c_den_news', 'server:s_den'], ['/dm/u_alice', 'dm:u_alice'], ['/servers/s_hq/channels/c_hq_general', 'server:s_hq']]) {
      await page((p) => window.__corvelTest.markup.navigate(p), path);
      await waitFor(async () => (await page(held)).tabs.includes(tab), { timeoutMs: 20_000, what: `the tab ${tab}` });
    }
    await page(() => window.__corvelTest.markup.navigate('/notifications'));
    await waitFor(async () => (await page(held)).inbox.includes('n_today_mention'), { timeoutMs: 20_000, what: "the demo account's inbox" });
    assert.ok((await page(held)).mutes.includes('c_den_news'));
    await page(() => window.__corvelTest.markup.navigate('/servers/s_hq/channels/c_hq_general'));
    // Typed again until it holds: a composer that has just opened restores its own draft first.
    await waitFor(async () => (await page(typeInComposer, 'a thought of the demo account')) && (await page(held)).stored.includes('corvel-drafts'), {
      timeoutMs: 20_000,
      what: 'the draft stored',
    });

    await page(async () => window.__corvelTest.session.logout());
    await waitFor(async () => (await page(rootView)) === 'signed-out' || !(await page(() => window.__corvelTest?.session?.state().isAuthenticated)), {
      timeoutMs: 20_000,
      what: 'the sign-out',
    });
    await signInThroughPage(run, CARA);
    await waitFor(() => page(() => window.__corvelTest?.session?.state().user?.id === 'u_cara'), { timeoutMs: 20_000, what: 'Cara signed in' });
    assert.deepEqual(await page(held), { tabs: [], inbox: [], mutes: [], lang: 'en', stored: [] });

    await page(() => window.__corvelTest.markup.navigate('/servers/s_hq/channels/c_hq_general'));
    const composer = await waitFor(() => page(() => { const box = document.querySelector('.chat-input textarea'); return box ? { text: box.value } : null; }), { timeoutMs: 20_000, what: "Cara's composer" });
    assert.equal(composer.text, '');
    assert.deepEqual((await page(held)).tabs, ['server:s_hq']);
  });
});
