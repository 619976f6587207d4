// The two overlay pages in their real windows, fed through the bus from the main page as the
// main window's feeds will feed them.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { DesktopEnv, waitFor } from './lib/env.mjs';
import { corvelBin, launchDriven } from './lib/corvel.mjs';
import * as x from './lib/x11.mjs';
import { invoke, record } from './lib/page.mjs';

class Driven {
  constructor(desk, run) {
    this.desk = desk;
    this.run = run;
    this.wd = run.wd;
    this.mainHandle = null;
  }

  async invoke(cmd, args = {}) {
    return invoke(this, cmd, args);
  }

  async emit(event, payload) {
    const r = await this.invoke('plugin:event|emit', { event, payload });
    assert.ok(r.ok, r.error);
  }

  /** Switches WebDriver to the page of the window with this label. */
  async switchTo(label) {
    return waitFor(
      async () => {
        for (const handle of await this.wd.s('GET', '/window/handles')) {
          await this.wd.s('POST', '/window', { handle });
          const ready = await this.wd.inPage(() => document.readyState === 'complete' && window.__CORVEL_HOST__?.label);
          if (ready === label) return handle;
        }
        return null;
      },
      { timeoutMs: 15_000, what: `the page of window ${label}` },
    );
  }

  async element(css) {
    const found = await waitFor(() => this.wd.s('POST', '/element', { using: 'css selector', value: css }).catch(() => null), {
      timeoutMs: 10_000,
      what: css,
    });
    return Object.values(found)[0];
  }

  async text(css) {
    await this.element(css);
    return this.wd.inPage((selector) => document.querySelector(selector).textContent, css);
  }

  async events(name) {
    return this.wd.inPage((event) => (window.__e2eEvents ?? []).filter((e) => e.event === event), name);
  }
}

/** A fresh program in a desktop of its own, driven from its main page, recording these events. */
async function launch(name, events) {
  const desk = await DesktopEnv.create({ name });
  const run = await launchDriven(desk, corvelBin());
  await run.waitLoaded();
  const d = new Driven(desk, run);
  d.mainHandle = await d.switchTo('main');
  await record(d, events);
  return { desk, d };
}

describe('overlay pages in their windows (one run)', { timeout: 240_000 }, () => {
  let desk;
  let d;

  before(async () => {
    ({ desk, d } = await launch('overlay-pages', ['overlay://ready', 'chatov://hello', 'chatov://open', 'chatov://send']));
  }, { timeout: 90_000 });

  after(async () => {
    await d?.run.close();
    await desk?.teardown();
  });

  it('the voice overlay page announces itself, draws a synthetic call and sizes its window to it', async () => {
    await d.switchTo('main');
    assert.deepEqual(await d.invoke('show_overlay', { position: 'top-right' }), { ok: true, value: null });
    await waitFor(async () => (await d.events('overlay://ready')).length === 1, { timeoutMs: 20_000, what: 'overlay://ready' });
    await d.emit('overlay://call-state', {
      isInCall: true,
      channelName: 'Raid night',
      participants: [
        { identity: 'u1', userName: 'Ann Lee', isMuted: true },
        { identity: 'u2', userName: 'Bob' },
      ],
    });
    await d.emit('overlay://state-update', { activeSpeakers: ['u2'], activeSpeakerNames: ['Bob'], dominantSpeaker: 'u2' });
    const win = (await x.windowsOf(desk, d.run.pid, 'Corvel Overlay'))[0];
    // Sized to the list (well under the 400×300 it was built at), then re-anchored to the corner.
    const g = await waitFor(
      async () => {
        const g = await x.geometry(desk, win);
        return g.width < 400 && g.height < 300 && g.x + g.width === 1900 && g.y === 20 && g;
      },
      { timeoutMs: 15_000, what: 'the overlay to fit its list at the top-right corner' },
    ).catch(async (e) => {
      e.message += ` (now ${JSON.stringify(await x.geometry(desk, win))})`;
      throw e;
    });
    assert.ok(g.width >= 212 && g.width <= 480 && g.height >= 50 && g.height <= 520, JSON.stringify(g));

    await d.switchTo('overlay');
    assert.equal(await d.text('.overlay-channel'), 'Raid night');
    const rows = await d.wd.inPage(() =>
      [...document.querySelectorAll('.overlay-row')].map((r) => [
        r.querySelector('.overlay-name').textContent,
        r.classList.contains('speaking'),
        [...r.querySelectorAll('.overlay-status-icon')].map((i) => i.title),
      ]),
    );
    assert.deepEqual(rows, [
      ['Ann Lee', false, ['Muted']],
      ['Bob', true, []],
    ]);
    const size = await d.wd.inPage(() => {
      const b = document.querySelector('.overlay-container').getBoundingClientRect();
      return [innerWidth, innerHeight, Math.ceil(b.width), Math.ceil(b.height)];
    });
    assert.ok(Math.abs(size[0] - g.width) <= 1 && Math.abs(size[1] - g.height) <= 1, `page ${size} in window ${g.width}x${g.height}`);
    await d.switchTo('main');
  });

  it('the chat overlay page draws a pushed list and thread, and its send reaches the main page', async () => {
    await d.switchTo('main');
    assert.deepEqual(await d.invoke('chat_overlay_toggle'), { ok: true, value: null });
    await waitFor(async () => (await d.events('chatov://hello')).length === 1, { timeoutMs: 20_000, what: 'chatov://hello' });
    const target = { kind: 'dm', userId: 'u1' };
    await d.emit('chatov://list', {
      dms: [{ target, name: 'Ann', avatarUrl: null, sub: 'see you', unread: 1, mentions: 0 }],
      servers: [],
    });
    await d.switchTo('chat-overlay');
    await d.wd.s('POST', `/element/${await d.element('.chatov-row')}/click`, {});
    await d.switchTo('main');
    await waitFor(async () => (await d.events('chatov://open')).length === 1, { what: 'chatov://open' });
    assert.deepEqual((await d.events('chatov://open'))[0].payload, { target });
    await d.emit('chatov://thread', {
      key: 'dm:u1',
      title: 'Ann',
      sub: '@ann',
      loading: false,
      canSend: true,
      messages: [{ id: 'm1', authorName: 'Ann', avatarUrl: null, mine: false, createdAt: new Date().toISOString(), segments: [{ t: 'text', v: 'ready?' }] }],
    });
    await d.switchTo('chat-overlay');
    assert.equal(await d.text('.chatov-message .chatov-text'), 'ready?');
    const box = await d.element('textarea');
    await d.wd.s('POST', `/element/${box}/value`, { text: '  on my way \uE007' });
    await d.switchTo('main');
    await waitFor(async () => (await d.events('chatov://send')).length === 1, { what: 'chatov://send in the main page' });
    assert.deepEqual((await d.events('chatov://send'))[0].payload, { target, content: 'on my way' });
  });

  it('each overlay page gets its own window grants: the chat overlay may drag but not resize', async () => {
    await d.switchTo('chat-overlay');
    const setSize = ['plugin:window|set_size', { value: { type: 'Logical', width: 500, height: 500 } }];
    assert.deepEqual(await d.invoke(...setSize), { ok: false, error: 'Command plugin:window|set_size not allowed by ACL' });
    for (const cmd of ['plugin:window|hide', 'plugin:window|set_always_on_top']) {
      const r = await d.invoke(cmd, { value: false });
      assert.deepEqual(r, { ok: false, error: `Command ${cmd} not allowed by ACL` });
    }
    const drag = await d.invoke('plugin:window|start_dragging');
    assert.ok(!String(drag.error ?? '').includes('not allowed by ACL'), JSON.stringify(drag));
    assert.deepEqual(await d.invoke('chat_overlay_hide'), { ok: true, value: null }, 'its own commands are not gated');

    await d.switchTo('overlay');
    const r = await d.invoke('plugin:window|set_always_on_top', { value: true });
    assert.deepEqual(r, { ok: true, value: null });
    await d.switchTo('main');
  });
});

describe('a voice overlay page built for a corner other than the default', { timeout: 120_000 }, () => {
  let desk;
  let d;

  before(async () => {
    ({ desk, d } = await launch('overlay-corner', ['overlay://ready']));
  }, { timeout: 90_000 });

  after(async () => {
    await d?.run.close();
    await desk?.teardown();
  });

  it('keeps the stored corner when it draws and re-anchors, though it missed the first set-position', async () => {
    await d.wd.inPage(() => localStorage.setItem('corvel-overlay-position', 'bottom-left'));
    assert.deepEqual(await d.invoke('show_overlay', { position: 'bottom-left' }), { ok: true, value: null });
    await waitFor(async () => (await d.events('overlay://ready')).length === 1, { timeoutMs: 20_000, what: 'overlay://ready' });
    await d.emit('overlay://call-state', { isInCall: true, channelName: 'Lobby', participants: [{ identity: 'u1', userName: 'Ann' }] });
    const win = (await x.windowsOf(desk, d.run.pid, 'Corvel Overlay'))[0];
    const atCorner = async () => {
      const g = await x.geometry(desk, win);
      return g.width < 400 && g.x === 20 && g.y + g.height === 1060 && g;
    };
    await waitFor(atCorner, { timeoutMs: 15_000, what: 'the sized overlay at the bottom-left corner' }).catch(async (e) => {
      e.message += ` (now ${JSON.stringify(await x.geometry(desk, win))})`;
      throw e;
    });
    // The page re-anchors after it sized the window, through position_overlay and its
    // Positioning line (show_overlay printed the first): to the stored corner, and it stays.
    const lines = await waitFor(
      async () => {
        const l = (await d.run.stdout()).split('\n').filter((t) => t.startsWith('[Overlay] Positioning '));
        return l.length >= 2 && l;
      },
      { timeoutMs: 15_000, what: "the page's own re-anchoring" },
    );
    assert.ok(lines.every((l) => l.startsWith("[Overlay] Positioning 'bottom-left': ")), lines.join('\n'));
    assert.ok(await atCorner(), JSON.stringify(await x.geometry(desk, win)));
  });
});
