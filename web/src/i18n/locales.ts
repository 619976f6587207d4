// The built-in catalogs, one module per code (matched exactly, case included).
export const LOCALES = [
  "en",
  "es",
  "fr",
  "de",
  "ja",
  "zh-CN",
  "pt-BR",
  "ru",
  "ar",
  "ko",
  "it",
  "tr",
  "hi",
  "vi",
  "th",
  "pl",
  "nl",
  "id",
  "uk",
  "bn",
] as const;
export type BuiltInLocale = (typeof LOCALES)[number];
