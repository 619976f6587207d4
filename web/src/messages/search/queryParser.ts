// Reading a search box: `key:value` filters (a value with spaces in double quotes, a leading
// `-` for an exclusion chip) are taken out of the text and become the request's keys; what
// remains is the text searched for.

export const FILTER_KEYS = ["from", "mentions", "has", "in", "before", "after", "on", "during", "pinned", "sort"] as const;
export type FilterKey = (typeof FILTER_KEYS)[number];

export const HAS_VALUES = ["link", "image", "file", "video", "embed", "sticker"] as const;
export const SORT_VALUES = ["newest", "oldest", "relevant"] as const;
export type SearchSort = (typeof SORT_VALUES)[number];

export const DATE_KEYS: ReadonlySet<string> = new Set(["before", "after", "on", "during"]);

/** One filter as written: shown as a chip; `exclude` only changes how it looks. */
export type SearchChip = { key: FilterKey; value: string; exclude: boolean };

export type SearchRequestParams = {
  q: string;
  author_name?: string;
  mentions?: string;
  has?: string;
  channel_name?: string;
  before?: string;
  after?: string;
  pinned?: string;
  sort?: SearchSort;
};

export type ParsedQuery = {
  /** The text left once the filters are out, spaces collapsed. */
  text: string;
  chips: SearchChip[];
  params: SearchRequestParams;
  /** At least one filter with a usable value. */
  hasFilters: boolean;
};

// A filter starts a word; its value is a quoted run (the closing quote may still be untyped)
// or everything up to the next space.
const FILTER = new RegExp(`(^|\\s)(-?)(${FILTER_KEYS.join("|")}):("[^"]*(?:"|$)|\\S*)`, "gi");

const YMD = /^(\d{4})-(\d{2})-(\d{2})$/;

function unquote(v: string): string {
  return v.startsWith('"') ? v.slice(1, v.endsWith('"') && v.length > 1 ? -1 : undefined) : v;
}

const startOfLocalDay = (d: Date) => new Date(d.getFullYear(), d.getMonth(), d.getDate());
const nextLocalDay = (d: Date) => new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1);

/** A date value as a moment: `YYYY-MM-DD` is midnight UTC; `today`/`yesterday` the local day's start. */
export function parseDateValue(value: string, now: Date = new Date()): Date | null {
  const v = value.trim().toLowerCase();
  if (v === "now") return new Date(now.getTime());
  if (v === "today") return startOfLocalDay(now);
  if (v === "yesterday") return new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1);
  const ymd = YMD.exec(v);
  if (ymd) {
    const ms = Date.UTC(Number(ymd[1]), Number(ymd[2]) - 1, Number(ymd[3]));
    const d = new Date(ms);
    // 2024-02-31 would roll into March.
    return d.getUTCDate() === Number(ymd[3]) && d.getUTCMonth() === Number(ymd[2]) - 1 ? d : null;
  }
  if (!v) return null;
  const ms = Date.parse(value.trim());
  return Number.isFinite(ms) ? new Date(ms) : null;
}

/** The local calendar day a value names, as [its midnight, the next midnight). */
export function dayRange(value: string, now: Date = new Date()): { after: Date; before: Date } | null {
  const ymd = YMD.exec(value.trim());
  let day: Date | null;
  if (ymd) {
    // The calendar date itself: read as UTC it would fall on the previous day west of UTC.
    const y = Number(ymd[1]);
    const m = Number(ymd[2]) - 1;
    const d = Number(ymd[3]);
    day = new Date(y, m, d);
    if (day.getMonth() !== m || day.getDate() !== d) return null;
  } else {
    day = parseDateValue(value, now);
  }
  if (!day) return null;
  return { after: startOfLocalDay(day), before: nextLocalDay(day) };
}

export function parseSearchQuery(input: string, now: Date = new Date()): ParsedQuery {
  const chips: SearchChip[] = [];
  const params: SearchRequestParams = { q: "" };
  const has: string[] = [];
  let usable = 0;

  const text = input
    .replace(FILTER, (_all, lead: string, minus: string, rawKey: string, rawValue: string) => {
      const key = rawKey.toLowerCase() as FilterKey;
      const value = unquote(rawValue).trim();
      if (!value) return lead;
      chips.push({ key, value, exclude: minus === "-" });
      if (apply(key, value)) usable += 1;
      return lead;
    })
    .replace(/\s+/g, " ")
    .trim();

  function apply(key: FilterKey, value: string): boolean {
    switch (key) {
      case "from":
        params.author_name = value;
        return true;
      case "mentions":
        params.mentions = value.replace(/^@/, "");
        return true;
      case "in":
        params.channel_name = value.replace(/^#/, "");
        return true;
      case "has": {
        const picked = value
          .toLowerCase()
          .split(",")
          .map((x) => x.trim())
          .filter((x): x is (typeof HAS_VALUES)[number] => (HAS_VALUES as readonly string[]).includes(x));
        for (const x of picked) if (!has.includes(x)) has.push(x);
        return picked.length > 0;
      }
      case "before":
      case "after": {
        const d = parseDateValue(value, now);
        if (!d) return false;
        params[key] = d.toISOString();
        return true;
      }
      case "on":
      case "during": {
        const r = dayRange(value, now);
        if (!r) return false;
        params.after = r.after.toISOString();
        params.before = r.before.toISOString();
        return true;
      }
      case "pinned": {
        const v = value.toLowerCase();
        if (v !== "true" && v !== "false") return false;
        params.pinned = v;
        return true;
      }
      case "sort": {
        const v = value.toLowerCase() as SearchSort;
        if (!SORT_VALUES.includes(v)) return false;
        params.sort = v;
        return true;
      }
    }
  }

  if (has.length) params.has = has.join(",");
  const hasFilters = usable > 0;
  params.q = text || (hasFilters ? "*" : "");
  return { text, chips, params, hasFilters };
}

/** Whether a query is worth sending: 2 characters of text or one filter. */
export function isSearchable(parsed: ParsedQuery): boolean {
  return parsed.hasFilters || parsed.text.length >= 2;
}

/** The words to mark in results: quoted phrases whole, 2 characters or more. */
export function searchTerms(text: string): string[] {
  const out: string[] = [];
  for (const m of text.matchAll(/"([^"]*)"?|(\S+)/g)) {
    const term = (m[1] ?? m[2] ?? "").trim();
    if (term.length >= 2 && term !== "*" && !out.some((x) => x.toLowerCase() === term.toLowerCase())) out.push(term);
  }
  return out;
}

export const escapePattern = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/** Text cut into plain and found pieces, for marking without touching markup. */
export function markPieces(text: string, terms: string[]): { text: string; hit: boolean }[] {
  const usable = terms.filter((x) => x.length >= 2).sort((a, b) => b.length - a.length);
  if (!usable.length || !text) return text ? [{ text, hit: false }] : [];
  const pattern = new RegExp(`(${usable.map(escapePattern).join("|")})`, "gi");
  return text
    .split(pattern)
    .map((piece, i) => ({ text: piece, hit: i % 2 === 1 }))
    .filter((p) => p.text !== "");
}

/** Page buttons: every page up to 7, else the first, the current ±1 and the last, with gaps. */
export function pageNumbers(current: number, pages: number): (number | "gap")[] {
  if (pages <= 0) return [];
  if (pages <= 7) return Array.from({ length: pages }, (_, i) => i + 1);
  const c = Math.min(Math.max(1, current), pages);
  const middle = [c - 1, c, c + 1].filter((p) => p > 1 && p < pages);
  const out: (number | "gap")[] = [1];
  if (middle.length && middle[0] > 2) out.push("gap");
  out.push(...middle);
  if (middle.length && middle[middle.length - 1] < pages - 1) out.push("gap");
  out.push(pages);
  return out;
}

/** Where the word under the caret starts, for completing it. */
export function tokenAt(input: string, caret: number): { start: number; token: string } {
  let start = 0;
  let inQuote = false;
  for (let i = 0; i < caret; i++) {
    if (input[i] === '"') inQuote = !inQuote;
    else if (!inQuote && /\s/.test(input[i])) start = i + 1;
  }
  return { start, token: input.slice(start, caret) };
}
