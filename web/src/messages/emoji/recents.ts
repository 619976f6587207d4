// The picker's recently used emoji: uses and last use per item, ranked by uses over age.
export const RECENTS_KEY = "corvel_picker_recents_v1";
export const MAX_RECENTS = 60;
const WEEK_MS = 7 * 24 * 60 * 60 * 1000;

export type RecentEntry = { n: number; t: number };
export type Recents = Record<string, RecentEntry>;

/** `u:<emojiId>` for standard emoji, `c:<customId>` for custom ones. */
export const standardKey = (id: string) => `u:${id}`;
export const customKey = (id: string) => `c:${id}`;

export function readRecents(): Recents {
  try {
    const raw = JSON.parse(localStorage.getItem(RECENTS_KEY) ?? "{}") as unknown;
    if (!raw || typeof raw !== "object" || Array.isArray(raw)) return {};
    const out: Recents = {};
    for (const [k, v] of Object.entries(raw as Record<string, unknown>)) {
      const e = v as Partial<RecentEntry> | null;
      if (e && typeof e.n === "number" && typeof e.t === "number") out[k] = { n: e.n, t: e.t };
    }
    return out;
  } catch {
    return {};
  }
}

export function recentScore(e: RecentEntry, now: number): number {
  const weeks = Math.max(0, now - e.t) / WEEK_MS;
  return e.n / (1 + weeks);
}

/** Item keys, best score first. */
export function rankedRecents(recents: Recents, now: number, limit = MAX_RECENTS): string[] {
  return Object.entries(recents)
    .map(([k, e]) => [k, recentScore(e, now)] as const)
    .sort((a, b) => b[1] - a[1])
    .slice(0, limit)
    .map(([k]) => k);
}

export function recordRecent(key: string, now = Date.now()): Recents {
  const recents = readRecents();
  const was = recents[key];
  recents[key] = { n: (was?.n ?? 0) + 1, t: now };
  let kept = recents;
  if (Object.keys(recents).length > MAX_RECENTS) {
    kept = {};
    for (const k of rankedRecents(recents, now)) kept[k] = recents[k]!;
  }
  try {
    localStorage.setItem(RECENTS_KEY, JSON.stringify(kept));
  } catch {
    // A full storage only loses the ranking.
  }
  return kept;
}
