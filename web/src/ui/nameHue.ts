// Colour and initials drawn for a name, the same on every screen.

/** 32-bit FNV-1a over the UTF-16 code units, modulo 360. */
export function nameHue(name: string): number {
  const s = name === "" ? "?" : name;
  let h = 2166136261;
  for (let i = 0; i < s.length; i++) {
    h ^= s.charCodeAt(i);
    h = Math.imul(h, 16777619) >>> 0;
  }
  return h % 360;
}

export function initials(name: string): string {
  const t = name.trim();
  if (!t) return "?";
  return String.fromCodePoint(t.codePointAt(0)!).toUpperCase();
}
