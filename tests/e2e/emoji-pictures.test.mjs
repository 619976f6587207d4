// Emoji in the real window on a desktop with no colour-emoji font: a reaction and the user
// panel draw the picker's pictures, and nowhere in them is the empty box the fonts would draw.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { waitFor } from './lib/env.mjs';
import { openHqChannel, splashGone } from './lib/page.mjs';
import { endSignedInDesktop, signedInDesktop } from './lib/signed-in.mjs';
import { readPng } from './lib/png.mjs';
import { URLS } from '../platform/ports.mjs';

// Whatever the machine has, the program sees no emoji or colour font.
const NO_EMOJI_FONTS = `<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <selectfont>
    <rejectfont>
      <glob>*Emoji*</glob>
      <glob>*emoji*</glob>
      <pattern><patelt name="color"><bool>true</bool></patelt></pattern>
    </rejectfont>
  </selectfont>
</fontconfig>
`;

// A character no font has: the fonts' empty box.
const NO_GLYPH = '\u{10fffd}';

const spread = ([r, g, b]) => Math.max(r, g, b) - Math.min(r, g, b);
const far = (a, b) => Math.max(...a.map((v, i) => Math.abs(v - b[i])));

/** How many pixels carry colour: the pictures do, an empty box in the text colour does not. */
function colourful(img) {
  let n = 0;
  for (let y = 0; y < img.height; y++) for (let x = 0; x < img.width; x++) if (spread(img.at(x, y)) > 80) n++;
  return n;
}

/**
 * A glyph's shape from its picture on a plain background: its strokes (the pixels nearly as
 * far from the background as the farthest) and its holes (those nearly the background), both
 * relative to the strokes' bounding box.
 */
function shapeOf(img) {
  const bg = img.at(0, 0);
  let max = 0;
  for (let y = 0; y < img.height; y++) for (let x = 0; x < img.width; x++) max = Math.max(max, far(img.at(x, y), bg));
  const strokes = [];
  for (let y = 0; y < img.height; y++) for (let x = 0; x < img.width; x++) if (max > 0 && far(img.at(x, y), bg) >= max * 0.6) strokes.push([x, y]);
  if (strokes.length === 0) return { strokes: [], holes: [], tone: bg };
  const [x0, y0] = [Math.min(...strokes.map((p) => p[0])), Math.min(...strokes.map((p) => p[1]))];
  const [x1, y1] = [Math.max(...strokes.map((p) => p[0])), Math.max(...strokes.map((p) => p[1]))];
  const holes = [];
  for (let y = y0; y <= y1; y++) for (let x = x0; x <= x1; x++) if (far(img.at(x, y), bg) <= max * 0.2) holes.push([x - x0, y - y0]);
  return { strokes: strokes.map(([x, y]) => [x - x0, y - y0, img.at(x, y)]), holes, tone: img.at(strokes[0][0], strokes[0][1]) };
}

/**
 * Whether the glyph shows anywhere in the picture, whatever is behind it: nine in ten of its
 * stroke pixels alike and nine in ten of its holes unlike the stroke colour. Outline icons of
 * about the same size come to less than eight in ten.
 */
function shows(picture, { strokes, holes, tone }) {
  const w = Math.max(...strokes.map((m) => m[0])) + 1;
  const h = Math.max(...strokes.map((m) => m[1])) + 1;
  for (let oy = 0; oy + h <= picture.height; oy++) {
    for (let ox = 0; ox + w <= picture.width; ox++) {
      const inked = strokes.filter(([x, y, rgb]) => far(picture.at(ox + x, oy + y), rgb) <= 48).length;
      const open = holes.filter(([x, y]) => far(picture.at(ox + x, oy + y), tone) > 48).length;
      if (inked >= strokes.length * 0.9 && open >= holes.length * 0.9) return true;
    }
  }
  return false;
}

describe('emoji pictures in the real window without an emoji font', { timeout: 300_000 }, () => {
  let platform;
  let desk;
  let run;

  const elementId = async (css) => Object.values(await waitFor(() => run.wd.s('POST', '/element', { using: 'css selector', value: css }).catch(() => null), { timeoutMs: 20_000, what: css }))[0];
  const click = async (css) => run.wd.s('POST', `/element/${await elementId(css)}/click`, {});
  const shot = async (css) => readPng(Buffer.from(await run.wd.s('GET', `/element/${await elementId(css)}/screenshot`), 'base64'));

  /** The characters as the machine's fonts draw them (an empty box, or a plain outline) inside `css` in the font and colour of `like`. */
  async function fontGlyphs(css, like, chars) {
    const out = [];
    for (const ch of chars) {
      await run.wd.inPage(
        (at, model, text) => {
          const ref = document.createElement('span');
          const look = getComputedStyle(document.querySelector(model));
          ref.className = 'e2e-font-glyph';
          ref.style.cssText = 'display:inline-block;padding:2px';
          for (const k of ['fontFamily', 'fontSize', 'fontWeight', 'fontStyle', 'color']) ref.style[k] = look[k];
          ref.textContent = text;
          document.querySelector(at).append(ref);
        },
        css,
        like,
        ch,
      );
      const img = await shot(`${css} .e2e-font-glyph`);
      await run.wd.inPage(() => document.querySelectorAll('.e2e-font-glyph').forEach((e) => e.remove()));
      assert.ok(colourful(img) < 4, `the fonts draw ${ch} in colour: the desktop still has an emoji font`);
      const shape = shapeOf(img);
      assert.ok(shape.strokes.length >= 8, `the fonts draw nothing for ${ch}`);
      out.push([ch, shape]);
    }
    return out;
  }

  /** How many pixels of the emoji picture at `css` change when its characters are taken out: none when no glyph shows. */
  async function glyphPixels(css) {
    const shown = await shot(css);
    const text = await run.wd.inPage((at) => {
      const el = document.querySelector(at);
      const was = el.textContent;
      el.textContent = '';
      return was;
    }, css);
    const bare = await shot(css);
    await run.wd.inPage((at, was) => (document.querySelector(at).textContent = was), css, text);
    assert.deepEqual([bare.width, bare.height], [shown.width, shown.height]);
    let n = 0;
    for (let y = 0; y < shown.height; y++) for (let x = 0; x < shown.width; x++) if (far(shown.at(x, y), bare.at(x, y)) > 32) n++;
    return n;
  }

  /** The element's pixels once its pictures have loaded. */
  const drawn = (css) =>
    waitFor(
      async () => {
        const img = await shot(css);
        return colourful(img) >= 20 ? img : null;
      },
      { timeoutMs: 20_000, what: `${css} drawn in colour` },
    );

  before(async () => {
    ({ platform, desk, run } = await signedInDesktop('emoji-pictures', {
      prepare: async (d) => {
        await mkdir(join(d.dirs.config, 'fontconfig'), { recursive: true });
        await writeFile(join(d.dirs.config, 'fontconfig', 'fonts.conf'), NO_EMOJI_FONTS);
      },
    }));
    await openHqChannel(run, 'c_hq_general');
    await splashGone(run);
  }, { timeout: 120_000 });

  after(() => endSignedInDesktop({ run, desk, platform }));

  it("a reaction's emoji is the picture, with no empty box in the reaction", async () => {
    const id = await run.wd.inPage(() => [...document.querySelectorAll('.message-list .message-row[data-message-id]')].at(-1).dataset.messageId);
    const answer = await run.wd.inPage(
      async (url, messageId) => window.__corvelTest.session.apiFetch(url, { method: 'POST', body: { messageId, reactionType: '😂', userName: 'Demo Player' } }),
      `${URLS.rest}/message_react`,
      id,
    );
    assert.equal(answer.ok, true, JSON.stringify(answer));
    const reaction = `.message-row[data-message-id="${id}"] .message-reaction[data-reaction="😂"]`;
    await drawn(`${reaction} .emoji`);
    assert.equal(await glyphPixels(`${reaction} .emoji`), 0, "the font's glyph shows over the picture");
    const picture = await shot(reaction);
    for (const [ch, glyph] of await fontGlyphs(reaction, `${reaction} .message-reaction-count`, ['😂', NO_GLYPH])) assert.equal(shows(picture, glyph), false, `the reaction shows the fonts' glyph for ${ch}`);
    // Copying the reaction's text still gives the character.
    assert.match(await run.wd.inPage((css) => document.querySelector(css).textContent, reaction), /😂/);
  });

  it('the user panel draws a custom status emoji as the picture and its buttons as icons, with no empty box', async () => {
    // The user panel of the home sidebar; the status is set through its menu. The channel list
    // has one too, gone once home is drawn.
    await run.wd.inPage(() => window.__corvelTest.markup.navigate('/dashboard'));
    await waitFor(() => run.wd.inPage(() => !document.querySelector('.channel-list') && !!document.querySelector('.user-panel-card')), {
      what: 'the home page',
    });
    await click('.user-panel-card');
    await click('[role=menu][aria-label="Status"] [role=menuitem]');
    await elementId('#set-status-text');
    await run.wd.inPage(() => {
      const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
      for (const [css, value] of [['.set-status-emoji', '🔥'], ['#set-status-text', 'raid night']]) {
        const field = document.querySelector(css);
        set.call(field, value);
        field.dispatchEvent(new Event('input', { bubbles: true }));
      }
      [...document.querySelectorAll('button')].find((b) => b.textContent === 'Save').click();
    });
    await drawn('.user-panel .user-panel-status .emoji[data-emoji="1f525"]');
    assert.equal(await glyphPixels('.user-panel .user-panel-status .emoji'), 0, "the font's glyph shows over the picture");
    const panel = await shot('.user-panel');
    for (const [ch, glyph] of await fontGlyphs('.user-panel', '.user-panel-status', ['🔥', '🎙', NO_GLYPH])) assert.equal(shows(panel, glyph), false, `the user panel shows the fonts' glyph for ${ch}`);
    const icons = await run.wd.inPage(() => [...document.querySelectorAll('.user-panel-buttons button')].map((b) => [b.getAttribute('aria-label'), !!b.querySelector('svg'), /\p{Extended_Pictographic}/u.test(b.textContent)]));
    for (const name of ['Mute', 'Deafen', 'Theme', 'User Settings']) assert.deepEqual(icons.find((i) => i[0] === name), [name, true, false], name);
  });

  it('the composer draws the emoji it holds as pictures, with no empty box in it', async () => {
    await openHqChannel(run, 'c_hq_general');
    const typed = 'gg 🔥 wp 😂';
    await run.wd.inPage((text) => {
      const field = document.querySelector('.chat-input textarea');
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(field, text);
      field.dispatchEvent(new Event('input', { bubbles: true }));
    }, typed);
    await drawn('.chat-input .emoji-ink-emoji[data-emoji="1f525"] .emoji');
    assert.equal(await run.wd.inPage(() => document.querySelector('.chat-input textarea').value), typed);
    const row = await shot('.chat-input__row');
    for (const [ch, glyph] of await fontGlyphs('.chat-input__row', '.chat-input__row', [NO_GLYPH, '🔥'])) assert.equal(shows(row, glyph), false, `the composer shows the fonts' glyph for ${ch}`);
  });
});
