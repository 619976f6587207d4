// Splits text into plain runs and the emoji the sprite atlases can draw, so text shows the
// same pictures as the picker whatever fonts the machine has.
import { ATLAS_COLUMNS, TONE_COLUMNS, atlasCell, atlasKeys, toneCells } from "./emojiAtlas";

export type EmojiSprite = {
  /** The characters as written; they stay the element's text. */
  text: string;
  /** Atlas key of the plain form. */
  key: string;
  tones: boolean;
  column: number;
  row: number;
};

export type EmojiRun = string | EmojiSprite;

const VS16 = "fe0f";
const TONE_FIRST = 0x1f3fb;
const TONE_LAST = 0x1f3ff;
// Anything that can start or be part of an emoji; text without these is returned as it is.
const MAYBE_EMOJI = /[\u00a9\u00ae\u203c-\u3299\ud83c-\ud83e]/;

let looseKeys: Map<string, string> | null = null;
let segmenter: Intl.Segmenter | null = null;

/** Plain keys by their form without VS16, since text often leaves it out or puts it elsewhere. */
function loose(): Map<string, string> {
  if (!looseKeys) {
    looseKeys = new Map();
    for (const key of atlasKeys()) {
      const bare = key
        .split("-")
        .filter((p) => p !== VS16)
        .join("-");
      if (!looseKeys.has(bare)) looseKeys.set(bare, key);
    }
  }
  return looseKeys;
}

const hex = (cp: number) => cp.toString(16).padStart(4, "0");

/** The sprite of one grapheme, or null when it is not an emoji the atlases hold. */
export function spriteOf(grapheme: string): EmojiSprite | null {
  const points = [...grapheme].map((c) => c.codePointAt(0)!);
  let tone = 0;
  let hadVs16 = false;
  const bare: string[] = [];
  for (const cp of points) {
    if (cp >= TONE_FIRST && cp <= TONE_LAST) {
      tone ||= cp - TONE_FIRST + 1;
    } else if (cp === 0xfe0f) {
      hadVs16 = true;
    } else {
      bare.push(hex(cp));
    }
  }
  const key = loose().get(bare.join("-"));
  if (!key) return null;
  // A lone symbol whose emoji form needs VS16 (©, ↔, ☺) is text unless written with it or a tone.
  if (bare.length === 1 && !hadVs16 && !tone && key.endsWith(`-${VS16}`)) return null;
  const toned = tone ? toneCells(key)?.[tone - 1] : undefined;
  if (toned !== undefined && toned >= 0) {
    return { text: grapheme, key, tones: true, column: toned % TONE_COLUMNS, row: Math.floor(toned / TONE_COLUMNS) };
  }
  const cell = atlasCell(key);
  return { text: grapheme, key, tones: false, column: cell % ATLAS_COLUMNS, row: Math.floor(cell / ATLAS_COLUMNS) };
}

/** The text as plain runs and emoji sprites, in order; text without emoji is one run. */
export function emojiRuns(text: string): EmojiRun[] {
  if (!MAYBE_EMOJI.test(text)) return [text];
  segmenter ??= new Intl.Segmenter(undefined, { granularity: "grapheme" });
  const runs: EmojiRun[] = [];
  let plain = "";
  for (const { segment } of segmenter.segment(text)) {
    const sprite = MAYBE_EMOJI.test(segment) ? spriteOf(segment) : null;
    if (!sprite) {
      plain += segment;
      continue;
    }
    if (plain) runs.push(plain);
    plain = "";
    runs.push(sprite);
  }
  if (plain || runs.length === 0) runs.push(plain);
  return runs;
}
