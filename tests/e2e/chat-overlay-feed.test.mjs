// The chat overlay fed by the real main page: signed in against the test platform, the
// system-wide key shows the overlay with the seeded servers, a reply sent there reaches the
// platform and the main page's buffer, and stopping the feed destroys the window and gives
// the key back.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { DesktopEnv, run, sleep, waitFor } from './lib/env.mjs';
import { corvelBin, launchDriven } from './lib/corvel.mjs';
import { startPlatform } from './lib/platform.mjs';
import { DEMO } from '../platform/fixtures/world.mjs';
import { URLS } from '../platform/ports.mjs';
import * as x from './lib/x11.mjs';
import { signInThroughPage } from './lib/page.mjs';

const CHANNEL = 'c_hq_general';


const control = async (path) => (await fetch(`${URLS.control}${path}`)).json();

describe('the chat overlay over the main page\'s stores (one run)', { timeout: 300_000 }, () => {
  let platform;
  let desk;
  let app;
  let mainHandle;

  /** Switches WebDriver to the page of the window with this label. */
  const switchTo = (label) =>
    waitFor(
      async () => {
        for (const handle of await app.wd.s('GET', '/window/handles')) {
          await app.wd.s('POST', '/window', { handle });
          const ready = await app.wd.inPage(() => document.readyState === 'complete' && window.__CORVEL_HOST__?.label);
          if (ready === label) return handle;
        }
        return null;
      },
      { timeoutMs: 15_000, what: `the page of window ${label}` },
    );
  const click = (css, text) =>
    waitFor(
      () =>
        app.wd.inPage(
          (c, t) => {
            const el = [...document.querySelectorAll(c)].find((e) => t === undefined || e.textContent.includes(t));
            el?.click();
            return !!el;
          },
          css,
          text,
        ),
      { what: `${css} ${text ?? ''}` },
    );
  const pressKey = () => run('xdotool', ['key', 'shift+grave'], { env: desk.vars });
  const windowLabels = () => app.wd.inPage(async () => window.__CORVEL_HOST__.invoke('plugin:window|get_all_windows', {}));

  before(
    async () => {
      platform = await startPlatform();
      desk = await DesktopEnv.create({ name: 'chat-overlay-feed' });
      app = await launchDriven(desk, corvelBin());
      await app.waitLoaded();
      await signInThroughPage(app, DEMO);
      mainHandle = await switchTo('main');
      await waitFor(() => app.wd.inPage(() => window.__corvelTest?.servers?.state().readStatesHydrated), { timeoutMs: 20_000, what: 'the servers' });
    },
    { timeout: 120_000 },
  );

  after(async () => {
    await app?.close();
    await desk?.teardown();
    await platform?.stop();
  });

  it('Shift+Backquote shows the overlay with the seeded servers and their channels', async () => {
    // The feed takes the key once the session's steps have run: press until the overlay shows,
    // giving each press time to build the window.
    let chat;
    for (let tries = 0; !chat && tries < 6; tries++) {
      await pressKey();
      chat = await waitFor(async () => (await x.windowsOf(desk, app.pid, 'Corvel Chat'))[0], { timeoutMs: 4000, what: 'the chat overlay' }).catch(() => null);
    }
    assert.ok(chat, 'the chat overlay after Shift+Backquote');
    await switchTo('chat-overlay');
    await click('.chatov-tab', 'Servers');
    const servers = await waitFor(
      async () => {
        const names = await app.wd.inPage(() => [...document.querySelectorAll('.chatov-server .chatov-row-name')].map((e) => e.textContent));
        return names.length > 0 && names;
      },
      { what: 'the server rows' },
    );
    assert.deepEqual([...servers].sort(), ["Bob's Den", 'Demo HQ', 'Gentle Giants Guild', 'Mod Forge', 'Night Owls', 'Quiet Lane'].sort());
    await click('.chatov-server .chatov-row', 'Demo HQ');
    await click('.chatov-channel', 'general');
    const texts = await waitFor(
      async () => {
        const t = await app.wd.inPage(() => [...document.querySelectorAll('.chatov-message .chatov-text')].map((e) => e.textContent));
        return t.length > 0 && t;
      },
      { timeoutMs: 15_000, what: "#general's messages in the overlay" },
    );
    assert.ok(texts.length <= 60, `${texts.length} messages`);
  });

  it('a reply sent in the overlay reaches the platform and the main page\'s buffer', async () => {
    await switchTo('chat-overlay');
    const box = await waitFor(() => app.wd.s('POST', '/element', { using: 'css selector', value: '.chatov-composer textarea' }).catch(() => null), {
      what: 'the composer',
    });
    await app.wd.s('POST', `/element/${Object.values(box)[0]}/value`, { text: 'sent from the overlay \uE007' });
    const sent = await waitFor(
      async () => (await control('/requests?route=/send_message')).find((r) => r.method === 'POST' && r.body.content === 'sent from the overlay'),
      { what: 'the send at the platform' },
    );
    assert.deepEqual([sent.body.channelId, sent.body.serverId, sent.body.isDirect, sent.body.senderId], [CHANNEL, 's_hq', false, 'u_demo']);
    assert.match(sent.body.nonce, /^temp_\d+_[0-9a-z]{9}$/);
    await switchTo('main');
    const confirmed = await waitFor(
      () =>
        app.wd.inPage((k) => {
          const m = window.__corvelTest.messages.getBuffer(k)?.messages.filter((x) => x.content === 'sent from the overlay') ?? [];
          return m.length === 1 && !m[0]._optimistic && m[0].id;
        }, CHANNEL),
      { what: 'the confirmed message in the main page' },
    );
    const stored = await control(`/messages/model?channel=${CHANNEL}`);
    assert.equal(stored.ids.at(-1), confirmed);
  });

  it('stopping the feed destroys the window and gives the key back', async () => {
    await switchTo('main');
    assert.ok((await windowLabels()).includes('chat-overlay'));
    await app.wd.inPage(() => window.__corvelTest.send.stopChatOverlay());
    await waitFor(async () => !(await windowLabels()).includes('chat-overlay'), { what: 'the chat overlay window destroyed' });
    await pressKey();
    // No window must come: nothing to wait for but the time a press takes to build one.
    await sleep(1000);
    assert.deepEqual(await x.windowsOf(desk, app.pid, 'Corvel Chat'), []);
    const taken = await app.wd.inPage(async () => {
      const h = window.__CORVEL_HOST__;
      try {
        await h.invoke('plugin:global-shortcut|register', { shortcuts: ['Shift+Backquote'] });
        await h.invoke('plugin:global-shortcut|unregister', { shortcuts: ['Shift+Backquote'] });
        return 'free';
      } catch (e) {
        return String(e);
      }
    });
    assert.equal(taken, 'free');
  });
});
