import { createHash } from "node:crypto";
import { resolve } from "node:path";
import { afterEach, describe, expect, it, vi } from "vitest";
import { readEnglishSource } from "../../vite/enSource";
import { applyPackMessages, compilePackValue, i18n, initI18n, loadLocale, resetToEnglish } from "./index";

const expectedId = (source: string) => createHash("sha256").update(source + "\u001f").digest("base64").slice(0, 6);

describe("message ids", () => {
  it.each([
    ["Retry", "6gRgw8"],
    ["Go Home", "7eMo+U"],
  ])("%j has the id %s", (source, id) => {
    expect(expectedId(source)).toBe(id);
  });

  it("every extracted message is keyed by the hash of its English source", async () => {
    const { active } = await readEnglishSource(resolve(__dirname, "../.."));
    expect(active["7eMo+U"]).toBe("Go Home");
    expect(active[expectedId("This can't be empty.")]).toBe("This can't be empty.");
    for (const [id, text] of Object.entries(active)) expect(id, text).toBe(expectedId(text));
  });
});

describe("formatting", () => {
  afterEach(() => resetToEnglish());

  it("formats plurals and numbered component tags", async () => {
    await applyPackMessages("en", {
      p: "{packCount, plural, one {# pack} other {# packs}}",
      k: "Press <0>{MOD} +</0> now",
    });
    expect(i18n._("p", { packCount: 1 })).toBe("1 pack");
    expect(i18n._("p", { packCount: 4 })).toBe("4 packs");
    // Pack values lose their tags; the text between them stays.
    expect(i18n._("k", { MOD: "Ctrl" })).toBe("Press Ctrl + now");
  });

  it.each([
    ["an unclosed plural", "{n, plural, one {# x}", "{n, plural, one {# x}"],
    ["a stray brace", "Hello {name", "Hello {name"],
  ])("a pack value with %s is shown literally", (_l, value, shown) => {
    const compiled = compilePackValue(value);
    i18n.loadAndActivate({ locale: "en", messages: { x: compiled } });
    expect(i18n._("x", { n: 2, name: "Mira" })).toBe(shown);
  });
});

describe("catalog loading", () => {
  afterEach(() => vi.restoreAllMocks());

  it("starts in English with every built-in message", async () => {
    await initI18n();
    expect(i18n.locale).toBe("en");
    expect(i18n._("7eMo+U")).toBe("Go Home");
    expect(document.documentElement.lang).toBe("en");
  });

  it("loads an exact built-in code and sets the document language", async () => {
    await loadLocale("zh-CN");
    expect([i18n.locale, document.documentElement.lang, i18n._("7eMo+U")]).toEqual(["zh-CN", "zh-CN", "Go Home"]);
  });

  it("falls back to English with its log line for an unknown code", async () => {
    const err = vi.spyOn(console, "error").mockImplementation(() => {});
    await loadLocale("es");
    await loadLocale("pt-br");
    expect([i18n.locale, document.documentElement.lang]).toEqual(["en", "en"]);
    expect(err.mock.calls[0][0]).toBe('[i18n] Failed to load locale "pt-br":');
  });

  it("a pack for pt-br overlays English, runs as pt-br and leaves the document in English", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    await applyPackMessages("pt-br", { "7eMo+U": "Início" });
    expect([i18n.locale, document.documentElement.lang]).toEqual(["pt-br", "en"]);
    expect(i18n._("7eMo+U")).toBe("Início");
    expect(i18n._("dEgA5A")).toBe("Cancel"); // untranslated ids keep the base text
    await resetToEnglish();
    expect([i18n.locale, i18n._("7eMo+U")]).toEqual(["en", "Go Home"]);
  });
});
