// Draws the emoji sprite atlases from the Noto images of emoji-datasource-google, in the category
// order of the emoji data set (set 15), and writes the key tables that go with them. One pass makes
// both, so the tables always match the pictures. Run by hand when the data changes; the outputs
// are committed:
//   node tools/emoji_atlas.mjs
// Writes web/public/emoji-atlas{,@2x}.png, web/public/emoji-atlas-tones{,@2x}.png and
// web/src/ui/emoji/emojiAtlas.ts.
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { resolve } from "node:path";
import { createRequire } from "node:module";
import { execFileSync } from "node:child_process";

const web = resolve(import.meta.dirname, "../web");
const require = createRequire(resolve(web, "package.json"));
const { PNG } = require("pngjs");
const data = require("@emoji-mart/data/sets/15/native.json");
const images = resolve(web, "node_modules/emoji-datasource-google/img/google/64");

const SRC = 64;
const COLUMNS = 44;
const ROWS = 43;
const TONE_COLUMNS = 40;
const TONE_ROWS = 39;

const imagePath = (key) => resolve(images, `${key}.png`);

// Every emoji whose plain image exists, in category order; the toneable ones (six skins, every
// tone image present) in the same order.
const plain = [];
const toned = [];
const skipped = [];
for (const category of data.categories) {
  for (const id of category.emojis) {
    const emoji = data.emojis[id];
    const key = emoji.skins[0].unified;
    if (!existsSync(imagePath(key))) {
      skipped.push(key);
      continue;
    }
    plain.push(key);
    if (emoji.skins.length === 6 && emoji.skins.slice(1).every((s) => existsSync(imagePath(s.unified)))) {
      toned.push([key, emoji.skins.slice(1).map((s) => s.unified)]);
    }
  }
}
if (plain.length > COLUMNS * ROWS || toned.length * 5 > TONE_COLUMNS * TONE_ROWS) {
  throw new Error(`atlas overflow: ${plain.length} emoji, ${toned.length} toneable`);
}

function load(key) {
  const png = PNG.sync.read(readFileSync(imagePath(key)));
  if (png.width !== SRC || png.height !== SRC) throw new Error(`${key}: ${png.width}x${png.height}`);
  return png.data;
}

// Halves a 64 px image to 32 px by averaging 2 x 2 pixels with premultiplied alpha, so the
// transparent edges don't darken.
function halve(px) {
  const half = SRC / 2;
  const out = Buffer.alloc(half * half * 4);
  for (let y = 0; y < half; y++) {
    for (let x = 0; x < half; x++) {
      let r = 0, g = 0, b = 0, a = 0;
      for (const [dx, dy] of [[0, 0], [1, 0], [0, 1], [1, 1]]) {
        const at = ((2 * y + dy) * SRC + 2 * x + dx) * 4;
        const alpha = px[at + 3];
        r += px[at] * alpha;
        g += px[at + 1] * alpha;
        b += px[at + 2] * alpha;
        a += alpha;
      }
      const o = (y * half + x) * 4;
      if (a > 0) {
        out[o] = Math.round(r / a);
        out[o + 1] = Math.round(g / a);
        out[o + 2] = Math.round(b / a);
      }
      out[o + 3] = Math.round(a / 4);
    }
  }
  return out;
}

function sheet(columns, rows, cell) {
  return new PNG({ width: columns * cell, height: rows * cell, colorType: 6 });
}

function put(png, columns, cell, index, px) {
  const x0 = (index % columns) * cell;
  const y0 = Math.floor(index / columns) * cell;
  for (let y = 0; y < cell; y++) {
    px.copy(png.data, ((y0 + y) * png.width + x0) * 4, y * cell * 4, (y + 1) * cell * 4);
  }
}

function draw(name, columns, rows, keys) {
  const small = sheet(columns, rows, SRC / 2);
  const large = sheet(columns, rows, SRC);
  keys.forEach((key, index) => {
    const px = load(key);
    put(large, columns, SRC, index, px);
    put(small, columns, SRC / 2, index, halve(px));
  });
  const out = resolve(web, "public");
  for (const [file, png] of [[`${name}.png`, small], [`${name}@2x.png`, large]]) {
    const path = resolve(out, file);
    writeFileSync(path, PNG.sync.write(png));
    // 256 colours keep the four files near 5 MB instead of 18 MB, with no visible loss at
    // emoji size (Debian's pngquant, installed by scripts/setup).
    execFileSync("pngquant", ["--strip", "--force", "--speed", "3", "--output", path, "256", path]);
  }
}

draw("emoji-atlas", COLUMNS, ROWS, plain);
draw("emoji-atlas-tones", TONE_COLUMNS, TONE_ROWS, toned.flatMap(([, tones]) => tones));

const wrap = (keys) => {
  const lines = [];
  for (let i = 0; i < keys.length; i += 12) lines.push(`  "${keys.slice(i, i + 12).join(" ")}"`);
  return lines.join(",\n");
};

writeFileSync(
  resolve(web, "src/ui/emoji/emojiAtlas.ts"),
  `// Cell tables of the emoji sprite atlases. Generated with the images by tools/emoji_atlas.mjs;
// edit that script, not this file.

export const ATLAS_COLUMNS = ${COLUMNS};
export const ATLAS_ROWS = ${ROWS};
export const TONE_COLUMNS = ${TONE_COLUMNS};
export const TONE_ROWS = ${TONE_ROWS};
export const ATLAS_CELL = ${SRC / 2};

/** Plain atlas keys, in cell order. */
const PLAIN_KEYS = [
${wrap(plain)},
].join(" ");

/** Toneable keys in tone-atlas order: each takes five cells, tone 1 to 5. */
const TONE_KEYS = [
${wrap(toned.map(([key]) => key))},
].join(" ");

let plainCells: Map<string, number> | null = null;
let toneBase: Map<string, number> | null = null;

function tables() {
  if (!plainCells || !toneBase) {
    plainCells = new Map(PLAIN_KEYS.split(" ").map((key, i) => [key, i]));
    toneBase = new Map(TONE_KEYS.split(" ").map((key, i) => [key, i * 5]));
  }
  return { plainCells, toneBase };
}

/** The key's cell in the plain atlas, or -1 when the atlas lacks it. */
export function atlasCell(key: string): number {
  return tables().plainCells.get(key) ?? -1;
}

/** The key's five tone cells (tone 1 to 5), or null when it has none. */
export function toneCells(key: string): number[] | null {
  const base = tables().toneBase.get(key);
  return base === undefined ? null : [base, base + 1, base + 2, base + 3, base + 4];
}

/** Every plain key, in cell order. */
export function atlasKeys(): IterableIterator<string> {
  return tables().plainCells.keys();
}

export function atlasSize(): number {
  return tables().plainCells.size;
}

export function toneAtlasSize(): number {
  return tables().toneBase.size;
}
`,
);

console.log(`${plain.length} emoji, ${toned.length} toneable${skipped.length ? `, no image: ${skipped.join(" ")}` : ""}`);
