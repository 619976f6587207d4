import { readdirSync, readFileSync } from "node:fs";
import { join, relative, resolve } from "node:path";
import { describe, expect, it } from "vitest";

// Contrast of every ink the views draw against the surfaces they draw it on, computed from the
// style sheet's own tokens for the two complete palettes: 4.5:1 for text, 3:1 for icons and
// indicators. A translucent surface (hover, selection) is laid over the surface it tints.

type Rgba = [number, number, number, number];
type Tokens = Record<string, string>;

const SHEET = readFileSync(resolve(__dirname, "tokens.css"), "utf8").replace(/\/\*[\s\S]*?\*\//g, "");

function tokensOf(theme: string): Tokens {
  const out: Tokens = {};
  for (const [, selector, body] of SHEET.matchAll(/([^{}]+)\{([^{}]*)\}/g)) {
    const sel = selector.trim();
    if (sel !== ":root" && sel !== `:root[data-theme="${theme}"]`) continue;
    for (const [, name, value] of body.matchAll(/(--[\w-]+)\s*:\s*([^;]+);/g)) out[name] = value.trim();
  }
  return out;
}

function colour(value: string, t: Tokens): Rgba {
  const v = value.trim();
  let m: RegExpExecArray | null;
  if ((m = /^var\((--[\w-]+)\)$/.exec(v))) {
    const next = t[m[1]];
    if (next === undefined) throw new Error(`${m[1]} is not defined`);
    return colour(next, t);
  }
  if ((m = /^#([0-9a-f]{6})$/i.exec(v))) {
    const hex = m[1];
    return [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16)).concat(1) as Rgba;
  }
  if ((m = /^rgba?\(([^)]+)\)$/.exec(v))) {
    const [r, g, b, a = 1] = m[1].split(",").map(Number);
    return [r, g, b, a];
  }
  if ((m = /^color-mix\(in srgb, ([^,]+), (.+) (\d+)%\)$/.exec(v))) {
    const [a, b, p] = [colour(m[1], t), colour(m[2], t), Number(m[3]) / 100];
    return a.map((x, i) => x * (1 - p) + b[i] * p) as Rgba;
  }
  throw new Error(`not a colour this test reads: ${v}`);
}

const over = (top: Rgba, under: Rgba): Rgba => [0, 1, 2].map((i) => top[i] * top[3] + under[i] * (1 - top[3])).concat(1) as Rgba;

function luminance([r, g, b]: Rgba): number {
  const lin = (x: number) => (x / 255 <= 0.03928 ? x / 255 / 12.92 : ((x / 255 + 0.055) / 1.055) ** 2.4);
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

function ratio(a: Rgba, b: Rgba): number {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

/** A surface: a token, or a translucent token laid over another ("--sel-surface/--bg-side"). */
function surface(spec: string, t: Tokens): Rgba {
  const [top, under] = spec.split("/");
  const base = colour(`var(${under ?? top})`, t);
  return under ? over(colour(`var(${top})`, t), base) : base;
}

// Where the views put text: the page's columns and floats, and the hover and selection tints
// of their rows.
const PAGE_SURFACES = [
  "--bg-chat",
  "--bg-side",
  "--bg-side-alt",
  "--bg-members",
  "--bg-float",
  "--bg-input",
  "--bg-plate",
  "--bg-strip",
  "--banner-bg",
  "--bg-mod-hover/--bg-chat",
  "--bg-mod-hover/--bg-side",
  "--sel-surface/--bg-chat",
  "--sel-surface/--bg-side",
  "--bg-mod-active/--bg-chat",
];
const TEXT_INKS = [
  "--text-normal",
  "--text-body",
  "--text-muted",
  "--text-faint",
  "--text-link",
  "--header-1",
  "--header-2",
  "--ch-idle",
  "--danger",
  "--success",
  "--warning",
  // Role badges, member names and category colours.
  "--role-owner",
  "--role-admin",
  "--role-vet",
  "--role-staff",
  "--role-og",
  "--role-l10",
  "--role-l5",
];
const ICON_INKS = ["--int-normal", "--int-hover", "--amber", "--online", "--idle", "--dnd", "--offline"];

type Pairing = { ink: string; on: string; min: number; where: string };

const PAIRINGS: Pairing[] = [
  ...TEXT_INKS.flatMap((ink) => PAGE_SURFACES.map((on) => ({ ink, on, min: 4.5, where: "text on the page" }))),
  ...ICON_INKS.flatMap((ink) => PAGE_SURFACES.map((on) => ({ ink, on, min: 3, where: "icon on the page" }))),
  { ink: "--on-amber", on: "--amber", min: 4.5, where: "primary buttons, bot tags" },
  { ink: "--on-amber", on: "--amber-hi", min: 4.5, where: "the update indicator under the pointer" },
  { ink: "--text-normal", on: "--tile-empty", min: 4.5, where: "home tiles without art: the initial" },
  { ink: "--text-normal", on: "--bg-input", min: 4.5, where: "the quick switcher's selected row" },
  { ink: "--text-muted", on: "--bg-input", min: 4.5, where: "the quick switcher's selected row, its second line" },
  { ink: "--rail-owner", on: "--bg-rail", min: 3, where: "the rail's owner mark" },
];

// Every rule of the views' style sheets that sets both a text colour and a background from the
// tokens: its text is read against that background, laid over the page's surfaces where it is
// translucent.
const SRC = resolve(__dirname, "../..");
function styleSheets(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const path = join(dir, e.name);
    if (e.isDirectory()) return styleSheets(path);
    return e.name.endsWith(".css") && path !== resolve(__dirname, "tokens.css") ? [path] : [];
  });
}
const DECLARED: Pairing[] = styleSheets(SRC).flatMap((file) =>
  [...readFileSync(file, "utf8").replace(/\/\*[\s\S]*?\*\//g, "").matchAll(/([^{}]+)\{([^{}]*)\}/g)].flatMap(([, selector, body]) => {
    const ink = /(?:^|[;\s])color:\s*var\((--[\w-]+)\)\s*(?:;|$)/.exec(body)?.[1];
    const fill = /(?:^|[;\s])background(?:-color)?:\s*var\((--[\w-]+)\)\s*(?:;|$)/.exec(body)?.[1];
    const where = `${relative(SRC, file)} ${selector.trim().replace(/\s+/g, " ")}`;
    return ink && fill ? ["--bg-chat", "--bg-float", "--bg-side"].map((base) => ({ ink, on: `${fill}/${base}`, min: 4.5, where })) : [];
  }),
);

describe.each(["corvel", "light"])("the %s palette", (theme) => {
  const t = tokensOf(theme);
  it("gives every rule that sets a text colour on a background 4.5:1", () => {
    expect(DECLARED.length).toBeGreaterThan(50);
    const short = DECLARED.flatMap((p) => {
      try {
        const r = ratio(over(colour(`var(${p.ink})`, t), surface(p.on, t)), surface(p.on, t));
        return r < p.min ? [`${p.where}: ${p.ink} on ${p.on} ${r.toFixed(2)} < ${p.min}`] : [];
      } catch (e) {
        return [`${p.where}: ${(e as Error).message}`];
      }
    });
    expect([...new Set(short)]).toEqual([]);
  });

  it("meets the contrast floor for every ink on every surface the views draw it on", () => {
    const short = PAIRINGS.map((p) => ({ ...p, ratio: Math.round(ratio(over(colour(`var(${p.ink})`, t), surface(p.on, t)), surface(p.on, t)) * 100) / 100 })).filter(
      (p) => p.ratio < p.min,
    );
    expect(short.map((p) => `${p.ink} on ${p.on} (${p.where}): ${p.ratio} < ${p.min}`)).toEqual([]);
  });
});

it("the ratio reads the sheet's colours as the browser composes them", () => {
  const t: Tokens = { "--ink": "#777777", "--white": "#ffffff", "--black": "#000000", "--veil": "rgba(0, 0, 0, 0.5)", "--mix": "color-mix(in srgb, var(--white), var(--black) 50%)" };
  const cases: [string, string, number][] = [
    ["--black", "--white", 21],
    ["--ink", "--white", 4.48],
    ["--ink", "--veil/--white", 1.13],
    ["--ink", "--mix", 1.13],
  ];
  for (const [ink, on, want] of cases) expect(ratio(over(colour(`var(${ink})`, t), surface(on, t)), surface(on, t))).toBeCloseTo(want, 2);
});
