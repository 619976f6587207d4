// Pictures for users without one: a symmetric 5 × 5 pattern drawn from a hash of the seed,
// on one of five backgrounds. The same seed always gives the same picture.
export const AVATAR_BACKGROUNDS = ["b6e3f4", "c0aede", "d1d4f9", "ffd5dc", "ffdfbf"] as const;
export const AVATAR_CACHE_SIZE = 500;

// Long member lists show the same people again and again: keep the newest pictures.
const cache = new Map<string, string>();

function hash(text: string): number {
  let h = 2166136261;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 16777619);
  }
  return h >>> 0;
}

function draw(seed: string): string {
  let h = hash(seed);
  const bg = AVATAR_BACKGROUNDS[h % AVATAR_BACKGROUNDS.length];
  const hue = (h >>> 3) % 360;
  h = hash(`${seed}#`);
  const cells: string[] = [];
  for (let y = 0; y < 5; y++)
    for (let x = 0; x < 3; x++) {
      if (!((h >>> (y * 3 + x)) & 1)) continue;
      for (const cx of x === 2 ? [2] : [x, 4 - x]) cells.push(`<rect x="${cx + 1.5}" y="${y + 1.5}" width="1" height="1"/>`);
    }
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8" shape-rendering="crispEdges"><rect width="8" height="8" fill="#${bg}"/><g fill="hsl(${hue},45%,38%)">${cells.join("")}</g></svg>`;
  return `data:image/svg+xml;utf8,${encodeURIComponent(svg)}`;
}

export function generatedAvatar(seed: string): string {
  const key = seed || "default";
  const hit = cache.get(key);
  if (hit !== undefined) {
    cache.delete(key);
    cache.set(key, hit);
    return hit;
  }
  const made = draw(key);
  cache.set(key, made);
  if (cache.size > AVATAR_CACHE_SIZE) cache.delete(cache.keys().next().value as string);
  return made;
}

export function generatedAvatarCacheSize(): number {
  return cache.size;
}
