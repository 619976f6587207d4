// The message list in the real window: a seeded channel opens at its newest message, an older
// page loads without moving the text being read, and a message sent with Enter appears once.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { DesktopEnv, waitFor } from './lib/env.mjs';
import { corvelBin, launchDriven } from './lib/corvel.mjs';
import { startPlatform } from './lib/platform.mjs';
import { signInThroughPage } from './lib/page.mjs';
import { DEMO } from '../platform/fixtures/world.mjs';

describe('message list in the real window', { timeout: 300_000 }, () => {
  let platform;
  let desk;
  let run;

  const open = async (channel) => {
    await run.wd.inPage((c) => window.__corvelTest.markup.navigate(`/servers/s_hq/channels/${c}`), channel);
    await waitFor(() => run.wd.inPage((c) => !!document.querySelector(`.message-list[data-conversation="${c}"] .message-row[data-message-id]`), channel), {
      timeoutMs: 30_000,
      what: `#${channel} drawn`,
    });
  };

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
