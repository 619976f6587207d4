// Stored theme colours → theme keys → inline tokens. Community themes are other people's
// data: a value reaches style.setProperty only in a form the editor itself produces, so a
// theme can recolour the client but never make it load a URL or break out of a declaration.
import { PLATE_TOKENS, THEME_COLOR_FIELDS, THEME_KEY_TOKENS } from "./fields";

export type StoredColors = Record<string, unknown>;
export type ThemeKeys = Record<string, string>;

const HEX_COLOR = /^#[0-9a-fA-F]{6}$/;
const LENGTH = /^(?:\d+(?:\.\d+)?|\.\d+)(?:px|rem|em|%)$/;
const FONT_NAME = /^(?:"[^"]*"|'[^']*'|[A-Za-z0-9 _-]+)$/;

const FIELD_KEYS = new Map(THEME_COLOR_FIELDS.map((f) => [f.key, f.themeKey]));

export const isHexColor = (v: unknown): v is string => typeof v === "string" && HEX_COLOR.test(v);

function isFontList(v: string): boolean {
  if (v.length > 200 || /url\(|[;{}\\]/i.test(v)) return false;
  return v.split(",").every((name) => FONT_NAME.test(name.trim()) && name.trim() !== "");
}

/** Whether `value` is a form the editor makes for this theme key. */
export function isSafeThemeValue(key: string, value: unknown): value is string {
  if (typeof value !== "string") return false;
  if (key === "fontFamily") return isFontList(value);
  if (key === "fontSizeBase" || key === "borderRadius") return LENGTH.test(value);
  return HEX_COLOR.test(value);
}

/** Stored colours (field names or theme keys) as theme keys, unsafe values left out. */
export function toThemeKeys(colors: StoredColors | null | undefined): ThemeKeys {
  const keys: ThemeKeys = {};
  if (!colors || typeof colors !== "object") return keys;
  for (const [name, value] of Object.entries(colors)) {
    const key = FIELD_KEYS.get(name) ?? (Object.hasOwn(THEME_KEY_TOKENS, name) ? name : undefined);
    if (key && isSafeThemeValue(key, value)) keys[key] = value;
  }
  if (keys.accent) {
    keys.accentHover ??= `color-mix(in oklab, ${keys.accent}, white 15%)`;
    keys.accentMuted ??= `color-mix(in oklab, ${keys.accent} 15%, transparent)`;
  }
  return keys;
}

const ALL_TOKENS = [...new Set(Object.values(THEME_KEY_TOKENS)), ...PLATE_TOKENS.map(([t]) => t)];

export function clearInlineTheme(root: HTMLElement = document.documentElement): void {
  for (const token of ALL_TOKENS) root.style.removeProperty(token);
}

/** Writes the theme's tokens over the palette; the plates follow a new chat surface or text. */
export function applyInlineTheme(keys: ThemeKeys, root: HTMLElement = document.documentElement): void {
  for (const [key, value] of Object.entries(keys)) {
    const token = THEME_KEY_TOKENS[key];
    if (token) root.style.setProperty(token, value);
  }
  if (keys.bgBase || keys.textPrimary) for (const [token, value] of PLATE_TOKENS) root.style.setProperty(token, value);
}
