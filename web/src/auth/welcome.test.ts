import { describe, expect, it } from "vitest";
import type { LanguagePack } from "../core/languagePackState";
import { birthYearInput, checkBirthYear, languageOptions, preferredLanguages, tourKicker } from "./welcome";

const pack = (pack_id: string, locale: string, extra: Partial<LanguagePack> = {}): LanguagePack => ({ pack_id, locale, locale_name: locale, ...extra });

describe("onboarding language options", () => {
  it("one entry per base language: official first, then downloads, then completion", () => {
    const packs = [
      pack("at", "de-AT", { download_count: 50, completion_percent: 99 }),
      pack("de", "de-DE", { download_count: 10, is_official: true }),
      pack("fr1", "fr", { download_count: 5, completion_percent: 40 }),
      pack("fr2", "fr-CA", { download_count: 5, completion_percent: 80 }),
      pack("en-x", "en-GB"),
    ];
    const opts = languageOptions(packs, []);
    expect(opts.map((o) => [o.code, o.pack?.pack_id ?? null])).toEqual([
      ["en", null],
      ["fr", "fr2"],
      ["de", "de"],
    ]);
    expect(opts.find((o) => o.code === "de")).toMatchObject({ native: "Deutsch", english: "German" });
    expect(languageOptions([pack("at", "de-AT", { download_count: 50 }), pack("de", "de-DE", { download_count: 9 })], [])[1].pack?.pack_id).toBe("at");
  });

  it("sorts by the browser's languages and marks the first as suggested unless English", () => {
    const packs = [pack("es", "es"), pack("fr", "fr"), pack("de", "de")];
    const pref = preferredLanguages(["fr-FR", "fr", "en-US", "de"], "fr-FR");
    expect(pref).toEqual(["fr", "en", "de"]);
    const opts = languageOptions(packs, pref);
    expect(opts.map((o) => o.code)).toEqual(["fr", "en", "de", "es"]);
    expect(opts.filter((o) => o.suggested).map((o) => o.code)).toEqual(["fr"]);
    expect(languageOptions(packs, ["en", "fr"]).some((o) => o.suggested)).toBe(false);
    expect(preferredLanguages(undefined, "pt-BR")).toEqual(["pt"]);
  });

  it("names a language outside the table by its pack", () => {
    expect(languageOptions([pack("x", "xx-YY", { locale_name: "Klingon" })], [])[1]).toMatchObject({ code: "xx", native: "Klingon", english: "Klingon" });
  });
});

describe("birth year", () => {
  it.each([
    ["2030", 2026, { ok: false }],
    ["1899", 2026, { ok: false }],
    ["199", 2026, { ok: false }],
    ["19a0", 2026, { ok: false }],
    ["2014", 2026, { ok: true, year: 2014, underage: true }],
    ["2013", 2026, { ok: true, year: 2013, underage: false }],
    ["1900", 2026, { ok: true, year: 1900, underage: false }],
    ["2026", 2026, { ok: true, year: 2026, underage: true }],
  ])("%s in %i", (text, now, want) => expect(checkBirthYear(text, now)).toEqual(want));

  it("keeps four digits of what is typed", () => {
    expect(birthYearInput("1a9 9-05")).toBe("1990");
  });
});

describe("tour kicker", () => {
  it.each([
    [0, 6, "WELCOME TO THE BASEMENT · 01/06"],
    [5, 6, "WELCOME TO THE BASEMENT · 06/06"],
    [9, 12, "WELCOME TO THE BASEMENT · 10/12"],
  ])("slide %i of %i", (i, n, text) => expect(tourKicker("WELCOME TO THE BASEMENT", i, n)).toBe(text));
});
