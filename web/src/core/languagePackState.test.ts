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

  describe("sign-out", () => {
    const pack = {
      "GET /api/language-packs/active": () => ({ active: { pack_id: "p1", locale: "es", applied_at: "" } }),
      "POST /api/language-packs/p1/apply": () => ({ locale: "es" }),
    };

    it("returns the client to English with no pack of the account that left", async () => {
      answers = { ...pack, "GET /api/language-packs/browse/p1/catalog": () => ({ x: "y" }) };
      await restoreActivePack();
      expect(i18n.locale).toBe("es");
      resetLanguagePacks();
      await vi.waitFor(() => expect(i18n.locale).toBe("en"));
      expect(languagePackState.getState().activePack).toBeNull();
      expect(document.documentElement.getAttribute("lang")).toBe("en");
    });

    // Each answers only after the sign-out: the pack is the old account's and must not land.
    it.each([
      ["restoring", () => restoreActivePack(), "GET /api/language-packs/browse/p1/catalog"],
      ["applying", () => applyPack("p1"), "GET /api/language-packs/browse/p1/catalog"],
      ["restoring, the active pack", () => restoreActivePack(), "GET /api/language-packs/active"],
    ] as const)("%s answered after it leaves English in place", async (_what, run, late) => {
      let release!: () => void;
      const held = new Promise<void>((r) => (release = r));
      const all: Record<string, () => unknown> = { ...pack, "GET /api/language-packs/browse/p1/catalog": () => ({ x: "y" }) };
      const answer = all[late]!;
      answers = { ...all, [late]: () => held.then(answer) };
      const running = run();
      await vi.waitFor(() => expect(calls.some(([m, u]) => `${m} ${u}` === late)).toBe(true));
      resetLanguagePacks();
      release();
      await running;
      await vi.waitFor(() => expect(i18n.locale).toBe("en"));
      expect(languagePackState.getState().activePack).toBeNull();
    });

    it("the next account's pack is not undone by the English of the sign-out before it", async () => {
      answers = { ...pack, "GET /api/language-packs/browse/p1/catalog": () => ({ x: "y" }) };
      resetLanguagePacks();
      await restoreActivePack();
      expect(i18n.locale).toBe("es");
      expect(languagePackState.getState().activePack).toMatchObject({ pack_id: "p1" });
    });
  });
});
