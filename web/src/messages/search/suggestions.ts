// What the search box offers while typing: the filters, then a filter's values.
import { DATE_KEYS, HAS_VALUES, tokenAt } from "./queryParser";

export type SuggestionId =
  | "from"
  | "mentions"
  | "has"
  | "before"
  | "after"
  | "on"
  | "in"
  | "pinned"
  | "today"
  | "yesterday"
  | "ymd"
  | (typeof HAS_VALUES)[number];

export type Suggestion = {
  id: SuggestionId;
  /** Shown as the suggestion's name and written into the box. */
  label: string;
  insert: string;
  kind: "filter" | "value";
};

export const FILTER_SUGGESTIONS: readonly Suggestion[] = [
  { id: "from", label: "from:", insert: "from:", kind: "filter" },
  { id: "mentions", label: "mentions:", insert: "mentions:", kind: "filter" },
  { id: "has", label: "has:", insert: "has:", kind: "filter" },
  { id: "before", label: "before:", insert: "before:", kind: "filter" },
  { id: "after", label: "after:", insert: "after:", kind: "filter" },
  { id: "on", label: "on:", insert: "on:", kind: "filter" },
  { id: "in", label: "in:", insert: "in:", kind: "filter" },
  { id: "pinned", label: "pinned:true", insert: "pinned:true ", kind: "filter" },
];

const pad = (n: number) => String(n).padStart(2, "0");
export const localYmd = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

export type SuggestionState = {
  items: Suggestion[];
  /** The span of the box a pick replaces. */
  start: number;
  end: number;
  /** The filter list of an empty box, which carries the hint line. */
  empty: boolean;
};

export function suggestionsFor(input: string, caret: number, now: Date = new Date()): SuggestionState {
  const { start, token } = tokenAt(input, caret);
  if (!input.trim()) return { items: [...FILTER_SUGGESTIONS], start: 0, end: input.length, empty: true };
  const bare = token.replace(/^-/, "");
  const lead = token.length - bare.length;
  const colon = bare.indexOf(":");
  if (colon < 0) {
    if (!bare) return { items: [], start, end: caret, empty: false };
    const low = bare.toLowerCase();
    const items = FILTER_SUGGESTIONS.filter((s) => s.insert.startsWith(low) && s.insert.trimEnd() !== low);
    return { items, start: start + lead, end: caret, empty: false };
  }
  const key = bare.slice(0, colon).toLowerCase();
  const value = bare.slice(colon + 1);
  const valueStart = start + lead + colon + 1;
  if (key === "has") {
    // Several values joined with commas: complete the last one.
    const comma = value.lastIndexOf(",");
    const part = value.slice(comma + 1).toLowerCase();
    const taken = value.slice(0, comma + 1).toLowerCase().split(",");
    const items = HAS_VALUES.filter((v) => v.startsWith(part) && v !== part && !taken.includes(v)).map(
      (v): Suggestion => ({ id: v, label: v, insert: `${v} `, kind: "value" }),
    );
    return { items, start: valueStart + comma + 1, end: caret, empty: false };
  }
  if (DATE_KEYS.has(key)) {
    const part = value.toLowerCase();
    const all: Suggestion[] = [
      { id: "today", label: "today", insert: "today ", kind: "value" },
      { id: "yesterday", label: "yesterday", insert: "yesterday ", kind: "value" },
      { id: "ymd", label: "YYYY-MM-DD", insert: `${localYmd(now)} `, kind: "value" },
    ];
    const items = all.filter((s) => (s.id === "ymd" ? !part || /^\d/.test(part) : s.label.startsWith(part) && s.label !== part));
    return { items, start: valueStart, end: caret, empty: false };
  }
  return { items: [], start, end: caret, empty: false };
}

/** The box after a pick, with the caret behind what was written. */
export function applySuggestion(input: string, state: SuggestionState, s: Suggestion): { value: string; caret: number } {
  const before = input.slice(0, state.start);
  const after = input.slice(state.end);
  const insert = s.insert.endsWith(" ") && after.startsWith(" ") ? s.insert.trimEnd() : s.insert;
  return { value: before + insert + after, caret: before.length + insert.length + (insert !== s.insert ? 1 : 0) };
}
