// Friends and a conversation in the real window: the demo account signs in, sees its friends
// on the home page, opens a friend's conversation from there, writes, and reads the answer
// the friend sends from elsewhere.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { waitFor } from './lib/env.mjs';
import { splashGone } from './lib/page.mjs';
import { endSignedInDesktop, signedInDesktop } from './lib/signed-in.mjs';
import { URLS } from '../platform/ports.mjs';

const GUS = { email: 'gus@corvel.test', password: 'gus-plays-8' };

async function signInBeside({ email, password }) {
  const r = await fetch(`${URLS.rest}/api/auth/login`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ email, password }) });
  assert.equal(r.status, 200, 'the friend signs in beside the window');
  return (await r.json()).accessToken;
}

const rowsWith = (text) => [...document.querySelectorAll('.message-row')].filter((r) => r.textContent.includes(text)).map((r) => r.dataset.messageId);

describe('friends and a conversation in the real window', { timeout: 300_000 }, () => {
  let platform;
  let desk;
  let run;

  before(async () => {
    ({ platform, desk, run } = await signedInDesktop('social'));
    await splashGone(run);
  }, { timeout: 120_000 });

  after(() => endSignedInDesktop({ run, desk, platform }));

  it('lists the friends on the home page, and a conversation opened there is answered', async () => {
    await run.wd.inPage(() => window.__corvelTest.markup.navigate('/dashboard'));
    const friends = await waitFor(
      () =>
        run.wd.inPage(() => {
          const rows = [...document.querySelectorAll('.friends-panel .fp-row')];
          return rows.length >= 6 ? rows.map((r) => [r.dataset.userId, r.dataset.status]).sort() : null;
        }),
      { timeoutMs: 30_000, what: 'the friends panel' },
    );
    // Friends in every status; Finn is invisible, which reads offline to others.
    assert.deepEqual(friends, [['u_alice', 'online'], ['u_bob', 'idle'], ['u_cara', 'dnd'], ['u_eve', 'offline'], ['u_finn', 'offline'], ['u_gus', 'online']]);

    const gus = await run.wd.s('POST', '/element', { using: 'css selector', value: '.friends-panel .fp-row[data-user-id="u_gus"]' });
    await run.wd.s('POST', `/element/${Object.values(gus)[0]}/click`, {});
    await waitFor(() => run.wd.inPage(() => location.pathname.startsWith('/dm/') && !!document.querySelector('.dm-page .chat-input textarea')), {
      timeoutMs: 30_000,
      what: "Gus's conversation with its message box",
    });

    const box = await run.wd.s('POST', '/element', { using: 'css selector', value: '.dm-page .chat-input textarea' });
    await run.wd.s('POST', `/element/${Object.values(box)[0]}/value`, { text: 'up for a match?\uE007' });
    await waitFor(async () => {
      const ids = await run.wd.inPage(rowsWith, 'up for a match?');
      return ids.length === 1 && !ids[0].startsWith('temp_');
    }, { timeoutMs: 20_000, what: 'the message, confirmed, once' });

    const token = await signInBeside(GUS);
    const answer = await fetch(`${URLS.rest}/send_message`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
      body: JSON.stringify({ content: 'always, joining now', isDirect: true, receiverId: 'u_demo' }),
    });
    assert.equal(answer.status, 200);
    await waitFor(async () => (await run.wd.inPage(rowsWith, 'always, joining now')).length === 1, { timeoutMs: 20_000, what: "Gus's answer in the window" });
  });
});
