// The theme editor's form values: what a field shows, when a draft may be saved, and the
// record that is sent.
import { DEFAULT_THEME_COLORS, THEME_COLOR_FIELDS, type EditorCategory } from "../ui/theme/fields";
import { extractThemeColors, type ThemeDraft, type ThemeRecord } from "../ui/theme/store";
import { isHexColor } from "../ui/theme/values";

export type DraftValues = Record<string, string>;
export type DraftProblem = { kind: "name" } | { kind: "hex"; label: string };

/** All 39 fields at their defaults, overlaid with a theme's colours. */
export function draftValues(theme?: ThemeRecord | null): DraftValues {
  return { ...DEFAULT_THEME_COLORS, ...(theme ? extractThemeColors(theme) : {}) };
}

/** Leaving a box: six digits typed without the leading "#" gain it. */
export function withLeadingHash(value: string): string {
  const v = value.trim();
  return v === "" || v.startsWith("#") ? v : `#${v}`;
}

/** A filled value that is not "#" and six hexadecimal digits. */
export const isBadValue = (value: string | undefined) => !!value && !isHexColor(value);

/** The first reason the draft cannot be saved, in field order, or null. */
export function draftProblem(name: string, values: DraftValues): DraftProblem | null {
  if (name.trim() === "") return { kind: "name" };
  const bad = THEME_COLOR_FIELDS.find((f) => isBadValue(values[f.key]));
  return bad ? { kind: "hex", label: bad.label } : null;
}

export function draftRecord(name: string, values: DraftValues): ThemeDraft {
  const record: ThemeDraft = { name: name.trim() };
  for (const f of THEME_COLOR_FIELDS) record[f.key] = values[f.key] ?? "";
  return record;
}

/** The colour that marks a category: its marker field's value when valid, else the default. */
export function categoryMarker(category: EditorCategory, values: DraftValues): string {
  const v = values[category.marker];
  return isHexColor(v) ? v : DEFAULT_THEME_COLORS[category.marker];
}
