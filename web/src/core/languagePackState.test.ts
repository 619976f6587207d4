import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const calls: Array<[string, string]> = [];
let answers: Record<string, () => unknown> = {};
vi.mock("./api/apiFetch", () => ({
  apiFetch: async (url: string, opts?: { method?: string }) => {
    const method = opts?.method ?? "GET";
    calls.push([method, url.replace(/^https?:\/\/[^/]+/, "")]);
    const answer = answers[`${method} ${url.replace(/^https?:\/\/[^/]+/, "")}`];
    if (!answer) throw new Error("HTTP 500");
    return answer();
  },
}));

const { applyPack, languagePackState, resetLanguagePacks, restoreActivePack, clearActivePack } = await import("./languagePackState");
const { i18n, initI18n } = await import("../i18n");

beforeEach(async () => {
  await initI18n();
  calls.length = 0;
  answers = {};
  resetLanguagePacks();
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("language packs", () => {
  it("a pack whose catalog does not download is not applied", async () => {
    answers = { "POST /api/language-packs/p1/apply": () => ({ locale: "pt-br" }) };
    expect(await applyPack("p1")).toEqual({ success: false, error: "Failed to download catalog" });
    expect(i18n.locale).toBe("en");
    expect(languagePackState.getState().activePack).toBeNull();
  });

  it("applies a pack with its locale, and reverting returns to English", async () => {
    answers = {
      "POST /api/language-packs/p1/apply": () => ({ locale: "pt-br" }),
      "GET /api/language-packs/browse/p1/catalog": () => ({ x: "y" }),
      "DELETE /api/language-packs/active": () => ({}),
    };
    expect(await applyPack("p1")).toEqual({ success: true });
    expect(i18n.locale).toBe("pt-br");
    expect(languagePackState.getState().activePack).toMatchObject({ pack_id: "p1", locale: "pt-br" });
    await clearActivePack();
    expect(i18n.locale).toBe("en");
    expect(languagePackState.getState().activePack).toBeNull();
  });

  it("restoring stays in English when the active pack's catalog fails", async () => {
    answers = { "GET /api/language-packs/active": () => ({ active: { pack_id: "p2", locale: "fr", applied_at: "" } }) };
    await restoreActivePack();
    expect(calls).toEqual([
      ["GET", "/api/language-packs/active"],
      ["GET", "/api/language-packs/browse/p2/catalog"],
    ]);
    expect(i18n.locale).toBe("en");
  });
});
