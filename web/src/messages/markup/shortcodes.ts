import { SHORTCODES, SKIN_TONES } from "virtual:corvel-shortcodes";

export { SHORTCODES, SKIN_TONES };

/** The emoji of `:name:`, in skin tone 1–5 when given and the emoji has tones. */
export function shortcodeEmoji(name: string, tone?: number): string | null {
  if (!Object.hasOwn(SHORTCODES, name)) return null;
  if (tone && tone >= 1 && tone <= 5 && Object.hasOwn(SKIN_TONES, name)) return SKIN_TONES[name]![tone - 1]!;
  return SHORTCODES[name]!;
}

export function hasSkinTones(name: string): boolean {
  return Object.hasOwn(SKIN_TONES, name);
}
