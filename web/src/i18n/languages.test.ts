import { describe, expect, it } from "vitest";
import { LANGUAGES_BY_BASE, languageInfo } from "./languages";

describe("language tables", () => {
  it("has all 85 base languages with names and a flag", () => {
    expect(LANGUAGES_BY_BASE).toHaveLength(85);
    for (const l of LANGUAGES_BY_BASE) {
      expect(l.nativeName, l.code).not.toBe("");
      expect(l.englishName, l.code).not.toBe(l.code);
      expect(l.flag, l.code).not.toBe("");
    }
  });

  it.each([
    ["pt", "Português", "Portuguese", "🇵🇹"],
    ["zh", "中文", "Chinese", "🇨🇳"],
    ["cy", "Cymraeg", "Welsh", "🏴󠁧󠁢󠁷󠁬󠁳󠁿"],
    ["pt-BR", "Português", "Portuguese (Brazil)", "🇧🇷"],
    ["pt-br", "Português", "Portuguese", "🇵🇹"],
    ["es-419", "Español", "Spanish", "🇪🇸"],
    ["zh-CN", "简体中文", "Chinese (Simplified)", "🇨🇳"],
  ])("%s looks up as %s / %s", (code, native, english, flag) => {
    expect(languageInfo(code)).toMatchObject({ nativeName: native, englishName: english, flag });
  });

  it("knows nothing of an unlisted code", () => {
    expect(languageInfo("xx-YY")).toBeUndefined();
  });
});
