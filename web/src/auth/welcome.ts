// Rules of the welcome flow and the birth-year prompt, kept apart from their dialogs.
import { LANGUAGES_BY_BASE, baseCode } from "../i18n/languages";
import type { LanguagePack } from "../core/languagePackState";

export const TOUR_SEEN_PREFIX = "corvel-feature-tour-seen:";

export type LanguageOption = { code: string; pack: LanguagePack | null; native: string; english: string; suggested: boolean };

const better = (a: LanguagePack, b: LanguagePack) =>
  Number(!!b.is_official) - Number(!!a.is_official) ||
  (b.download_count ?? 0) - (a.download_count ?? 0) ||
  (b.completion_percent ?? 0) - (a.completion_percent ?? 0);

/** The browser's languages as base codes, in order, without repeats. */
export function preferredLanguages(list: readonly string[] | undefined, single: string | undefined): string[] {
  const raw = list && list.length > 0 ? list : single ? [single] : [];
  return [...new Set(raw.map(baseCode))];
}

export function languageOptions(packs: readonly LanguagePack[], preferred: readonly string[]): LanguageOption[] {
  const groups = new Map<string, LanguagePack[]>();
  for (const p of packs) {
    const code = baseCode(p.locale ?? "");
    if (!code || code === "en") continue;
    groups.set(code, [...(groups.get(code) ?? []), p]);
  }
  const named = (code: string, first: LanguagePack | null) => {
    const info = LANGUAGES_BY_BASE.find((l) => l.code === code);
    return { native: info?.nativeName ?? first?.locale_name ?? code, english: info?.englishName ?? first?.locale_name ?? code };
  };
  const options: LanguageOption[] = [{ code: "en", pack: null, ...named("en", null), suggested: false }];
  for (const [code, group] of groups) {
    options.push({ code, pack: [...group].sort(better)[0], ...named(code, group[0]), suggested: false });
  }
  const rank = (code: string) => {
    const i = preferred.indexOf(code);
    return i < 0 ? preferred.length : i;
  };
  options.sort((x, y) => rank(x.code) - rank(y.code) || x.english.localeCompare(y.english));
  const first = preferred[0];
  if (first && first !== "en") {
    const o = options.find((x) => x.code === first);
    if (o) o.suggested = true;
  }
  return options;
}

const two = (n: number) => String(n).padStart(2, "0");

/** The tour's kicker: the heading, then the slide number and count as two digits each. */
export function tourKicker(heading: string, index: number, count: number): string {
  return `${heading} · ${two(index + 1)}/${two(count)}`;
}

export type BirthYearCheck = { ok: false } | { ok: true; year: number; underage: boolean };

export function checkBirthYear(text: string, currentYear = new Date().getFullYear()): BirthYearCheck {
  if (!/^\d{4}$/.test(text)) return { ok: false };
  const year = Number(text);
  if (year < 1900 || year > currentYear) return { ok: false };
  return { ok: true, year, underage: currentYear - year < 13 };
}

/** What the year field keeps of a typed text: digits only, at most four. */
export function birthYearInput(text: string): string {
  return text.replace(/\D/g, "").slice(0, 4);
}
