// Usage ranking of server emoji and stickers, kept in local storage: a use counts fully on
// its day and fades to nothing over a week.
export type FrecencyEntry = { count: number; lastUsed: number };
export type Frecency = Record<string, FrecencyEntry>;

const DAY_MS = 86_400_000;
const FADE_DAYS = 7;

export function readFrecency(key: string): Frecency {
  try {
    const raw = localStorage.getItem(key);
    const parsed: unknown = raw ? JSON.parse(raw) : null;
    if (!parsed || typeof parsed !== "object" || Array.isArray(parsed)) return {};
    const out: Frecency = {};
    for (const [id, v] of Object.entries(parsed as Record<string, unknown>)) {
      const e = v as Partial<FrecencyEntry> | null;
      if (e && Number.isFinite(e.count) && Number.isFinite(e.lastUsed)) out[id] = { count: e.count!, lastUsed: e.lastUsed! };
    }
    return out;
  } catch {
    return {};
  }
}

export function recordUse(key: string, id: string, now = Date.now()): void {
  const all = readFrecency(key);
  all[id] = { count: (all[id]?.count ?? 0) + 1, lastUsed: now };
  try {
    localStorage.setItem(key, JSON.stringify(all));
  } catch {
    // Full or blocked storage: the ranking just does not move.
  }
}

export function frecencyScore(e: FrecencyEntry | undefined, now = Date.now()): number {
  if (!e) return 0;
  const days = (now - e.lastUsed) / DAY_MS;
  return e.count * Math.max(0, 1 - days / FADE_DAYS);
}

/** The used items, highest score first; items scoring 0 are left out. */
export function rankByUse<T extends { id: string }>(items: readonly T[], key: string, limit: number, now = Date.now()): T[] {
  const all = readFrecency(key);
  return items
    .map((item, at) => ({ item, at, score: frecencyScore(all[item.id], now) }))
    .filter((x) => x.score > 0)
    .sort((a, b) => b.score - a.score || a.at - b.at)
    .slice(0, Math.max(0, limit))
    .map((x) => x.item);
}

/** How well a name fits a query: 0 exact, 1 starts with it, 2 a word starts with it, 3 contains it, -1 not at all. */
export function nameRank(name: string, query: string): number {
  const n = name.toLowerCase();
  const q = query.toLowerCase();
  if (!q || !n.includes(q)) return -1;
  if (n === q) return 0;
  if (n.startsWith(q)) return 1;
  for (let i = n.indexOf(q); i > 0; i = n.indexOf(q, i + 1)) {
    if (n[i - 1] === "_" || n[i - 1] === " ") return 2;
  }
  return 3;
}
