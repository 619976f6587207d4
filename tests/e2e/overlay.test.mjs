// The voice overlay and the chat overlay in the real program: their windows as the window
// manager sees them, the commands' answers, the Positioning line and the bus events.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { DesktopEnv, run, waitFor, sleep } from './lib/env.mjs';
import { corvelBin, launchDriven } from './lib/corvel.mjs';
import * as x from './lib/x11.mjs';
import { invoke, invokeAll, record } from './lib/page.mjs';

const positioning = (corner, w = 400, h = 300) =>
  `[Overlay] Positioning '${corner}': area=(0,0)\u2192(1920,1080) overlay=${w}x${h} margin=20\n`;

class Session {
  constructor(desk, driven) {
    this.desk = desk;
    this.run = driven;
    this.wd = driven.wd;
  }

  async call(cmd, args = {}) {
    return invoke(this, cmd, args);
  }

  async value(cmd, args = {}) {
    const r = await this.call(cmd, args);
    assert.ok(r.ok, `${cmd} ${JSON.stringify(args)} rejected: ${r.error}`);
    return r.value;
  }

  async events(clear = true) {
    return this.wd.inPage((empty) => {
      const e = window.__e2eEvents ?? [];
      if (empty) window.__e2eEvents = [];
      return e;
    }, clear);
  }

  /** The one window of the program with this title, mapped or not. */
  async windowTitled(title) {
    return waitFor(async () => (await x.windowsOf(this.desk, this.run.pid, title))[0], { timeoutMs: 10_000, what: `window "${title}"` });
  }

  async windowGone(title) {
    await waitFor(async () => (await x.windowsOf(this.desk, this.run.pid, title)).length === 0, {
      timeoutMs: 10_000,
      what: `window "${title}" to be unmapped`,
    });
  }

  async placedAt(id, want) {
    return waitFor(
      async () => {
        const g = await x.geometry(this.desk, id);
        return g.mapState === 'IsViewable' && g.x === want.x && g.y === want.y && g;
      },
      { timeoutMs: 10_000, what: `window at ${want.x},${want.y}` },
    ).catch(async (e) => {
      e.message += ` (now ${JSON.stringify(await x.geometry(this.desk, id))})`;
      throw e;
    });
  }

  async handles() {
    return this.wd.s('GET', '/window/handles');
  }

  async activeWindow() {
    return Number((await run('xdotool', ['getactivewindow'], { env: this.desk.vars, allowFail: true })).trim());
  }
}

async function startSession(name) {
  const desk = await DesktopEnv.create({ name });
  const driven = await launchDriven(desk, corvelBin());
  await driven.waitLoaded();
  const main = await x.waitForWindow(desk, driven.pid, { title: 'Corvel' });
  return Object.assign(new Session(desk, driven), { main });
}

describe('voice overlay window and commands (one run)', { timeout: 240_000 }, () => {
  let s;
  let overlay;
  let main;

  before(async () => {
    s = await startSession('overlay');
    main = s.main;
    await record(s, ['overlay://set-position']);
  }, { timeout: 90_000 });

  after(async () => {
    await s?.run.close();
    await s?.desk.teardown();
  });

  it('before any show, the commands answer without building the window', async () => {
    assert.deepEqual(await invokeAll(s, [
      ['position_overlay', { position: 'top-left' }],
      ['position_overlay', {}],
      ['hide_overlay', {}],
      ['set_overlay_clickthrough', { ignore: true }],
      ['toggle_overlay', {}],
    ]), [
      { ok: true, value: null },
      { ok: true, value: null },
      { ok: true, value: null },
      { ok: true, value: null },
      { ok: true, value: false },
    ]);
    assert.equal((await s.handles()).length, 1, 'only the main page exists');
    assert.deepEqual(await x.windowsOf(s.desk, s.run.pid, 'Corvel Overlay'), []);
    assert.ok(!(await s.run.stdout()).includes('[Overlay]'), 'no placement without a window');
  });

  it('malformed arguments are refused before the command runs', async () => {
    const bad = await invokeAll(s, [
      ['show_overlay', { position: 5 }],
      ['set_overlay_clickthrough', {}],
      ['set_overlay_clickthrough', { ignore: 'true' }],
    ]);
    assert.equal(bad[0].ok, false);
    assert.match(bad[0].error, /^invalid args `position` for command `show_overlay`: \S/);
    assert.equal(bad[1].error, 'command set_overlay_clickthrough missing required key ignore');
    assert.match(bad[2].error, /^invalid args `ignore` for command `set_overlay_clickthrough`: \S/);
    assert.equal((await s.handles()).length, 1);
  });

  it('two first shows at once build one window, top-right at 1500,20, on top, out of the task bar, unfocused', async () => {
    const answers = await invokeAll(s, [
      ['show_overlay', { position: 'top-right' }],
      ['show_overlay', { position: 'top-right' }],
    ], { together: true });
    assert.deepEqual(answers, [{ ok: true, value: null }, { ok: true, value: null }]);
    overlay = await s.windowTitled('Corvel Overlay');
    assert.equal((await x.windowsOf(s.desk, s.run.pid, 'Corvel Overlay')).length, 1);
    assert.equal((await s.handles()).length, 2, 'one overlay page');
    const g = await s.placedAt(overlay, { x: 1500, y: 20 });
    assert.deepEqual([g.width, g.height], [400, 300]);
    const out = await s.run.stdout();
    assert.equal(out.split(positioning('top-right')).length - 1, 2, `stdout: ${out}`);
    const state = await x.props(s.desk, overlay, ['_NET_WM_STATE']);
    assert.match(state, /_NET_WM_STATE_ABOVE/);
    assert.match(state, /_NET_WM_STATE_SKIP_TASKBAR/);
    assert.equal((await x.motifHints(s.desk, overlay))?.decorations, 0, 'frameless');
    assert.equal(await s.activeWindow(), main, 'the main window keeps the focus');
    await waitFor(async () => (await s.events(false)).length >= 2, { what: 'overlay://set-position in the main page' });
    assert.deepEqual(await s.events(), [
      { event: 'overlay://set-position', payload: 'top-right' },
      { event: 'overlay://set-position', payload: 'top-right' },
    ]);
  });

  it('places each corner text, exactly and case-sensitively', async () => {
    const cases = [
      ['top-left', { x: 20, y: 20 }],
      ['bottom-left', { x: 20, y: 760 }],
      ['bottom-right', { x: 1500, y: 760 }],
      ['center', { x: 1500, y: 760 }],
      ['top-left', { x: 20, y: 20 }],
      ['Top-Left', { x: 1500, y: 760 }],
    ];
    for (const [corner, at] of cases) {
      assert.equal(await s.value('show_overlay', { position: corner }), null);
      await s.placedAt(overlay, at);
      assert.ok((await s.run.stdout()).endsWith(positioning(corner)), `line for ${corner}`);
      await waitFor(async () => (await s.events(false)).length === 1, { what: `set-position ${corner}` });
      assert.deepEqual(await s.events(), [{ event: 'overlay://set-position', payload: corner }]);
    }
  });

  it('position_overlay moves without showing or announcing; show without a position neither moves nor announces', async () => {
    assert.equal(await s.value('hide_overlay'), null);
    await s.windowGone('Corvel Overlay');
    assert.equal(await s.value('position_overlay', { position: 'top-left' }), null);
    assert.ok((await s.run.stdout()).endsWith(positioning('top-left')));
    // It must stay unmapped: a short real wait, since nothing is sent to the window manager.
    await sleep(300);
    assert.deepEqual(await x.windowsOf(s.desk, s.run.pid, 'Corvel Overlay'), [], 'still hidden');
    const before = await s.run.stdout();
    assert.equal(await s.value('show_overlay', {}), null);
    assert.equal(await s.value('show_overlay', { position: null }), null);
    await s.placedAt(overlay, { x: 20, y: 20 });
    // No line and no event must come: a short real wait, since neither is sent.
    await sleep(300);
    assert.equal(await s.run.stdout(), before, 'no Positioning line');
    assert.deepEqual(await s.events(), [], 'no set-position');
  });

  it('toggle hides a shown overlay (false) and shows it again in place (true)', async () => {
    assert.equal(await s.value('toggle_overlay'), false);
    await s.windowGone('Corvel Overlay');
    assert.equal(await s.value('toggle_overlay'), true);
    await s.placedAt(overlay, { x: 20, y: 20 });
    assert.equal(await s.activeWindow(), main);
  });

  /** Moves the pointer to (px, 150) and waits until it is over the overlay or not, as wanted. */
  async function pointerProbe() {
    const env = { env: s.desk.vars };
    // The pointer lands on the window manager's frame around the overlay, or passes to the root.
    const tree = await run('xwininfo', ['-tree', '-id', String(overlay)], env);
    const frame = Number(/Parent window id: (0x[0-9a-f]+)/.exec(tree)[1]);
    const under = async () => Number(/WINDOW=(\d+)/.exec(await run('xdotool', ['getmouselocation', '--shell'], env))?.[1]);
    return async (px, want, what) => {
      await run('xdotool', ['mousemove', String(px), '150'], env);
      await waitFor(async () => ((await under()) === frame) === want, { what });
    };
  }

  it('click-through lets the pointer reach what lies below, and takes it back', async () => {
    const pointerAt = await pointerProbe();
    await pointerAt(200, true, 'the pointer over the overlay');
    assert.equal(await s.value('set_overlay_clickthrough', { ignore: true }), null);
    await pointerAt(201, false, 'the pointer to pass through');
    assert.equal(await s.value('set_overlay_clickthrough', { ignore: false }), null);
    await pointerAt(200, true, 'the overlay to take the pointer again');
  });

  it('the window add-on turns click-through on and off for the overlay the same way', async () => {
    const pointerAt = await pointerProbe();
    await pointerAt(200, true, 'the pointer over the overlay');
    assert.equal(await s.value('plugin:window|set_ignore_cursor_events', { label: 'overlay', value: true }), null);
    await pointerAt(201, false, 'the pointer to pass through');
    assert.equal(await s.value('plugin:window|set_ignore_cursor_events', { label: 'overlay', value: false }), null);
    await pointerAt(200, true, 'the overlay to take the pointer again');
  });
});

describe('chat overlay window and commands (one run)', { timeout: 240_000 }, () => {
  let s;
  let chat;

  before(async () => {
    s = await startSession('chat-overlay');
    await record(s, ['chatov://shown', 'chatov://hidden']);
  }, { timeout: 90_000 });

  after(async () => {
    await s?.run.close();
    await s?.desk.teardown();
  });

  it('hide and close without a window do nothing', async () => {
    assert.equal(await s.value('chat_overlay_hide'), null);
    assert.equal(await s.value('chat_overlay_close'), null);
    // No event must come: a short real wait, since none is sent.
    await sleep(200);
    assert.deepEqual(await s.events(), []);
    assert.equal((await s.handles()).length, 1);
  });

  it('the first toggle opens "Corvel Chat" at the right edge, focused, and announces it', async () => {
    assert.equal(await s.value('chat_overlay_toggle'), null);
    chat = await s.windowTitled('Corvel Chat');
    const g = await s.placedAt(chat, { x: 1496, y: 260 });
    assert.deepEqual([g.width, g.height], [400, 560]);
    const state = await x.props(s.desk, chat, ['_NET_WM_STATE']);
    assert.match(state, /_NET_WM_STATE_ABOVE/);
    assert.match(state, /_NET_WM_STATE_SKIP_TASKBAR/);
    assert.deepEqual(await x.minSize(s.desk, chat), { width: 320, height: 380 });
    await waitFor(async () => (await s.activeWindow()) === chat, { what: 'the chat overlay to take the focus' });
    await waitFor(async () => (await s.events(false)).length === 1, { what: 'chatov://shown' });
    assert.deepEqual(await s.events(), [{ event: 'chatov://shown', payload: null }]);
  });

  it('toggling again hides it and announces chatov://hidden', async () => {
    assert.equal(await s.value('chat_overlay_toggle'), null);
    await s.windowGone('Corvel Chat');
    await waitFor(async () => (await s.events(false)).length === 1, { what: 'chatov://hidden' });
    assert.deepEqual(await s.events(), [{ event: 'chatov://hidden', payload: null }]);
  });

  it('a window moved, hidden and toggled back comes back where it was left', async () => {
    assert.equal(await s.value('chat_overlay_toggle'), null);
    await s.placedAt(chat, { x: 1496, y: 260 });
    await run('xdotool', ['windowmove', String(chat), '300', '200'], { env: s.desk.vars });
    await s.placedAt(chat, { x: 300, y: 200 });
    assert.equal(await s.value('chat_overlay_hide'), null);
    await s.windowGone('Corvel Chat');
    assert.equal(await s.value('chat_overlay_toggle'), null);
    await s.placedAt(chat, { x: 300, y: 200 });
    await waitFor(async () => (await s.events(false)).length === 3, { what: 'three events' });
    assert.deepEqual((await s.events()).map((e) => e.event), ['chatov://shown', 'chatov://hidden', 'chatov://shown']);
  });

  it('after close, the next toggle builds and places it anew', async () => {
    assert.equal(await s.value('chat_overlay_close'), null);
    await s.windowGone('Corvel Chat');
    await waitFor(async () => (await s.handles()).length === 1, { what: 'the chat page to go' });
    // No event must come: a short real wait, since none is sent.
    await sleep(200);
    assert.deepEqual(await s.events(), [], 'close announces nothing');
    assert.equal(await s.value('chat_overlay_toggle'), null);
    chat = await s.windowTitled('Corvel Chat');
    await s.placedAt(chat, { x: 1496, y: 260 });
  });
});
