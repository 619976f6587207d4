import type { Plugin } from "vite";

// The wide table of base languages that packs may target. Names come from the build
// machine's Intl data; flags from each language's likely region unless set here.
const BASE_CODES =
  "af am ar az be bg bn bs ca cs cy da de el en es et eu fa fi fil fr ga gl gu ha he hi hr hu hy id is it ja ka kk km kn ko ku ky la lo lt lv mk ml mn mr ms my ne nl no nb nn pa pl ps pt ro ru si sk sl so sq sr sv sw ta te tg th tk tl tr uk ur uz vi yo zh zu".split(
    " ",
  );
const WALES = "\u{1F3F4}\u{E0067}\u{E0062}\u{E0077}\u{E006C}\u{E0073}\u{E007F}";
const FLAG_OVERRIDES: Record<string, string> = { cy: WALES };
const REGION_OVERRIDES: Record<string, string> = { en: "GB", pt: "PT", ar: "SA", zh: "CN", tl: "PH", fil: "PH" };

function regionFlag(region: string): string {
  return [...region.toUpperCase()].map((c) => String.fromCodePoint(0x1f1e6 + c.charCodeAt(0) - 65)).join("");
}

function capitalise(s: string, locale: string): string {
  return s ? s.charAt(0).toLocaleUpperCase(locale) + s.slice(1) : s;
}

export type LanguageRow = { code: string; nativeName: string; englishName: string; flag: string };

export function baseLanguageTable(): LanguageRow[] {
  const english = new Intl.DisplayNames(["en"], { type: "language" });
  return BASE_CODES.map((code) => {
    const native = new Intl.DisplayNames([code], { type: "language", fallback: "code" }).of(code) ?? code;
    let region = REGION_OVERRIDES[code];
    if (!region) {
      try {
        region = new Intl.Locale(code).maximize().region ?? "";
      } catch {
        region = "";
      }
    }
    return {
      code,
      nativeName: capitalise(native, code),
      englishName: english.of(code) ?? code,
      flag: FLAG_OVERRIDES[code] ?? (region && /^[A-Z]{2}$/.test(region) ? regionFlag(region) : "\u{1F310}"),
    };
  });
}

const ID = "virtual:corvel-languages";

export function languageTables(): Plugin {
  return {
    name: "corvel-language-tables",
    resolveId: (id) => (id === ID ? "\0" + ID : undefined),
    load: (id) => (id === "\0" + ID ? `export const BASE_LANGUAGES = ${JSON.stringify(baseLanguageTable())};` : undefined),
  };
}
