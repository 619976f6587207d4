// Language information for locale codes: the built-in locales first, then base languages.
import { BASE_LANGUAGES } from "virtual:corvel-languages";

export type LanguageInfo = { code: string; nativeName: string; englishName: string; flag: string };

export const BUILT_IN_LANGUAGES: readonly LanguageInfo[] = [
  { code: "en", nativeName: "English", englishName: "English", flag: "🇬🇧" },
  { code: "es", nativeName: "Español", englishName: "Spanish", flag: "🇪🇸" },
  { code: "fr", nativeName: "Français", englishName: "French", flag: "🇫🇷" },
  { code: "de", nativeName: "Deutsch", englishName: "German", flag: "🇩🇪" },
  { code: "ja", nativeName: "日本語", englishName: "Japanese", flag: "🇯🇵" },
  { code: "zh-CN", nativeName: "简体中文", englishName: "Chinese (Simplified)", flag: "🇨🇳" },
  { code: "pt-BR", nativeName: "Português", englishName: "Portuguese (Brazil)", flag: "🇧🇷" },
  { code: "ru", nativeName: "Русский", englishName: "Russian", flag: "🇷🇺" },
  { code: "ar", nativeName: "العربية", englishName: "Arabic", flag: "🇸🇦" },
  { code: "ko", nativeName: "한국어", englishName: "Korean", flag: "🇰🇷" },
  { code: "it", nativeName: "Italiano", englishName: "Italian", flag: "🇮🇹" },
  { code: "tr", nativeName: "Türkçe", englishName: "Turkish", flag: "🇹🇷" },
  { code: "hi", nativeName: "हिन्दी", englishName: "Hindi", flag: "🇮🇳" },
  { code: "vi", nativeName: "Tiếng Việt", englishName: "Vietnamese", flag: "🇻🇳" },
  { code: "th", nativeName: "ไทย", englishName: "Thai", flag: "🇹🇭" },
  { code: "pl", nativeName: "Polski", englishName: "Polish", flag: "🇵🇱" },
  { code: "nl", nativeName: "Nederlands", englishName: "Dutch", flag: "🇳🇱" },
  { code: "id", nativeName: "Bahasa", englishName: "Indonesian", flag: "🇮🇩" },
  { code: "uk", nativeName: "Українська", englishName: "Ukrainian", flag: "🇺🇦" },
  { code: "bn", nativeName: "বাংলা", englishName: "Bengali", flag: "🇧🇩" },
];

export const LANGUAGES_BY_BASE: readonly LanguageInfo[] = BASE_LANGUAGES;

export function baseCode(locale: string): string {
  return locale.split("-")[0].toLowerCase();
}

export function languageInfo(locale: string): LanguageInfo | undefined {
  return (
    BUILT_IN_LANGUAGES.find((l) => l.code === locale) ?? LANGUAGES_BY_BASE.find((l) => l.code === baseCode(locale))
  );
}
