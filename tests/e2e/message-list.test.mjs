// The message list in the real window: a seeded channel opens at its newest message, an older
// page loads without moving the text being read, a message sent with Enter appears once, and
// after Reply the keys the user types land in the message box.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { DesktopEnv, run as runCmd, waitFor } from './lib/env.mjs';
import { corvelBin, launchDriven } from './lib/corvel.mjs';
import { startPlatform } from './lib/platform.mjs';
import { openHqChannel, signInThroughPage } from './lib/page.mjs';
import { geometry, waitForWindow } from './lib/x11.mjs';
import { DEMO } from '../platform/fixtures/world.mjs';
import { URLS } from '../platform/ports.mjs';

const sentBodies = async () =>
  (await (await fetch(`${URLS.control}/requests?route=${encodeURIComponent('/send_message')}`)).json()).filter((r) => r.method === 'POST').map((r) => r.body);

describe('message list in the real window', { timeout: 300_000 }, () => {
  let platform;
  let desk;
  let run;

  const open = (channel) => openHqChannel(run, channel);

  before(async () => {
    platform = await startPlatform();
    desk = await DesktopEnv.create({ name: 'message-list' });
    run = await launchDriven(desk, corvelBin());
    await run.waitLoaded();
    await signInThroughPage(run, DEMO);
    await waitFor(() => run.wd.inPage(() => !!window.__corvelTest?.markup && !!window.__corvelTest?.messages), { timeoutMs: 20_000, what: 'the test hooks' });
  }, { timeout: 120_000 });

  after(async () => {
    await run?.close();
    await desk?.teardown();
    await platform?.stop();
  });

  it('opens a seeded channel at its newest message, and an older page keeps the text in place', async (t) => {
    await open('c_hq_archive');
    const atNewest = await waitFor(
      () =>
        run.wd.inPage(() => {
          const s = document.querySelector('.message-list-scroller');
          const newest = window.__corvelTest.messages.buffer('c_hq_archive')?.ids.at(-1);
          const row = newest && s.querySelector(`[data-message-id="${newest}"]`);
          if (!row) return null;
          const r = row.getBoundingClientRect();
          const b = s.getBoundingClientRect();
          const distance = s.scrollHeight - s.scrollTop - s.clientHeight;
          return distance < 30 && r.bottom > b.top && r.top < b.bottom ? { newest, distance } : null;
        }),
      { timeoutMs: 20_000, what: 'the newest message in view at the end' },
    );
    assert.equal(atNewest.newest, 'a_09999');

    // Scroll up in steps until two older pages have landed; the row under the eyes moves only
    // by the steps, also across the steps in which a page lands.
    const result = await run.wd.inPage(async () => {
      const s = document.querySelector('.message-list-scroller');
      const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
      const oldest = () => window.__corvelTest.messages.buffer('c_hq_archive').ids[0];
      const centreRow = () => {
        const box = s.getBoundingClientRect();
        const mid = box.top + box.height / 2;
        return [...s.querySelectorAll('.message-row')].find((r) => r.getBoundingClientRect().bottom > mid) ?? null;
      };
      const still = async () => {
        for (let last = -1, same = 0, n = 0; same < 5 && n < 60; n++) {
          await frame();
          same = s.scrollHeight === last ? same + 1 : 0;
          last = s.scrollHeight;
        }
      };
      // Leave the end first: within 100 px of it the list still follows the end.
      await still();
      s.scrollTop -= 300;
      await still();
      let worst = 0;
      let atLoad = 0;
      let loads = 0;
      let first = oldest();
      const end = performance.now() + 45_000;
      while (loads < 2 && performance.now() < end) {
        const row = centreRow();
        if (!row) {
          await frame();
          continue;
        }
        const before = row.getBoundingClientRect().top;
        const step = Math.min(120, s.scrollTop);
        s.scrollTop -= step;
        await frame();
        await frame();
        const moved = row.isConnected ? Math.abs(row.getBoundingClientRect().top - before - step) : 0;
        worst = Math.max(worst, moved);
        if (oldest() !== first) {
          loads++;
          atLoad = Math.max(atLoad, moved);
          first = oldest();
        }
      }
      return { worst, atLoad, loads };
    });
    assert.equal(result.loads, 2, `two older pages landed: ${JSON.stringify(result)}`);
    assert.ok(result.atLoad <= 1, `a landing page moved the text under the eyes: ${JSON.stringify(result)}`);
    // Between pages this engine draws groups only as they come into view, a frame before the
    // correction: reported, not judged.
    t.diagnostic(`largest move of the text between frames while scrolling: ${result.worst} px`);
  });

  it('after Reply on a message, the keys typed on the keyboard land in the message box and send the reply', async () => {
    await open('c_hq_general');
    const win = await waitForWindow(desk, run.pid);
    const xdo = (...args) => runCmd('xdotool', args, { env: desk.vars });
    await xdo('windowactivate', '--sync', String(win));
    await waitFor(() => run.wd.inPage(() => document.hasFocus()), { what: 'the focused window' });
    const origin = await geometry(desk, win);
    // The pointer goes where the page's element is, as the user's hand would.
    const pointAt = async (selector) => {
      const at = await waitFor(
        () =>
          run.wd.inPage((sel) => {
            const el = document.querySelector(sel);
            if (!el) return null;
            el.scrollIntoView({ block: 'center' });
            const r = el.getBoundingClientRect();
            return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
          }, selector),
        { timeoutMs: 10_000, what: selector },
      );
      await xdo('mousemove', String(origin.x + at.x), String(origin.y + at.y));
    };
    // The newest ordinary message, in the middle of the list.
    const target = await waitFor(
      () => run.wd.inPage(() => [...document.querySelectorAll('.message-list .message-row:not(.system-row):not(.call-row)[data-message-id]')].at(-1)?.dataset.messageId ?? null),
      { what: 'a message to answer' },
    );
    const row = `.message-row[data-message-id="${target}"]`;
    await pointAt(row);
    await pointAt(`${row} .message-hover-button[aria-label="Reply"]`);
    await xdo('click', '1');
    await waitFor(() => run.wd.inPage(() => !!document.querySelector('.chat-input .chat-input__bar')), { what: 'the reply bar' });
    await xdo('type', '--delay', '30', 'typed after Reply');
    await xdo('key', 'Return');
    const body = await waitFor(async () => (await sentBodies()).find((b) => b.content === 'typed after Reply'), { timeoutMs: 20_000, what: 'the reply sent' });
    assert.equal(body.replyToId, target);
  });

  it('a message sent with Enter appears once, confirmed', async () => {
    await open('c_hq_general');
    const box = await waitFor(() => run.wd.s('POST', '/element', { using: 'css selector', value: '.chat-input textarea' }).catch(() => null), {
      what: 'the message box',
    });
    await run.wd.s('POST', `/element/${Object.values(box)[0]}/value`, { text: 'sent from the real window\uE007' });
    await waitFor(
      () =>
        run.wd.inPage(() => {
          const rows = [...document.querySelectorAll('.message-row')].filter((r) => r.textContent.includes('sent from the real window'));
          return rows.length === 1 && !rows[0].dataset.messageId.startsWith('temp_');
        }),
      { timeoutMs: 20_000, what: 'the message, confirmed, once' },
    );
    // Still once after the echo and any catch-up: a real wait, since a duplicate has nothing to wait for.
    await new Promise((r) => setTimeout(r, 1000));
    const count = await run.wd.inPage(() => [...document.querySelectorAll('.message-row')].filter((r) => r.textContent.includes('sent from the real window')).length);
    assert.equal(count, 1);
  });
});
