// The picker's remembered choices: the skin tone and the collapsed sections.
export const TONE_KEY = "corvel_emoji_tone";
export const COLLAPSED_KEY = "corvel_picker_collapsed_v1";

export function readTone(): number {
  const n = Number(localStorage.getItem(TONE_KEY) ?? 0);
  return Number.isInteger(n) && n >= 0 && n <= 5 ? n : 0;
}

export function writeTone(tone: number): void {
  try {
    localStorage.setItem(TONE_KEY, String(tone));
  } catch {
    // Kept for this page only.
  }
}

export function readCollapsed(): string[] {
  try {
    const v = JSON.parse(localStorage.getItem(COLLAPSED_KEY) ?? "[]") as unknown;
    return Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : [];
  } catch {
    return [];
  }
}

export function writeCollapsed(keys: readonly string[]): void {
  try {
    localStorage.setItem(COLLAPSED_KEY, JSON.stringify(keys));
  } catch {
    // Kept for this page only.
  }
}
