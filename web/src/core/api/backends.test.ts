import { describe, expect, it } from "vitest";
import { backendTrust } from "../../../vite/backendTrust";
import { chooseBackends, isTrustedUnder, parseAlternates, type TrustRules } from "./backends";

describe("built-in backends' registrable domains", () => {
  it("come from the public-suffix rules, not the last two labels", () => {
    const t = backendTrust({
      apiUrl: "https://api.corvel.co.uk/",
      alternateApiUrls: " https://eu.corvel-mirror.github.io// , ,http://10.0.0.5:8080",
    });
    expect(t.bases).toEqual(["https://api.corvel.co.uk", "https://eu.corvel-mirror.github.io", "http://10.0.0.5:8080"]);
    expect(t.domains).toEqual(["corvel.co.uk", "corvel-mirror.github.io"]);
    expect(t.ipHosts).toEqual(["10.0.0.5"]);
  });
});

describe("trusted backend URLs", () => {
  const rules: TrustRules = backendTrust({
    apiUrl: "https://api.corvel.co.uk",
    alternateApiUrls: "https://eu.corvel-mirror.github.io,https://203.0.113.7,http://127.0.0.1:4602",
  });

  it.each([
    ["https://api.corvel.co.uk", true],
    ["https://corvel.co.uk", true],
    ["https://us.api.corvel.co.uk/", true],
    ["https://backup.corvel-mirror.github.io", true],
    ["http://eu.corvel.co.uk", false],
    ["https://other.co.uk", false],
    ["https://evilcorvel.co.uk", false],
    ["https://corvel.co.uk.evil.example", false],
    ["https://someone-else.github.io", false],
    ["https://203.0.113.7", true],
    ["https://203.0.113.8", false],
    ["http://127.0.0.1:4602", true],
    ["http://127.0.0.1:4603", false],
    ["https://127.0.0.1:4603", true],
    ["not a url", false],
  ])("%s → %s", (url, ok) => {
    expect(isTrustedUnder(rules, url)).toBe(ok);
  });
});

function storage(items: Record<string, string>, broken = false) {
  return {
    getItem: (k: string) => {
      if (broken) throw new Error("denied");
      return items[k] ?? null;
    },
  };
}

describe("candidates and the active backend", () => {
  const trusted = (u: string) => u.startsWith("https://") && u.includes("corvel.app");
  const base = { primary: "https://api.corvel.app/", alternates: parseAlternates("https://b.corvel.app/, "), pinned: false, trusted };

  it("lists primary, alternates, then trusted stored mirrors without duplicates", () => {
    const s = storage({ "corvel-discovered-backends": JSON.stringify(["https://m.corvel.app/", 5, "https://evil.example", "https://b.corvel.app"]) });
    expect(chooseBackends({ ...base, storage: s }).candidates).toEqual(["https://api.corvel.app", "https://b.corvel.app", "https://m.corvel.app"]);
  });

  it.each([
    ["a stored candidate", { "corvel-active-backend": "https://b.corvel.app/" }, "https://b.corvel.app"],
    ["a stored base that is no candidate", { "corvel-active-backend": "https://gone.corvel.app" }, "https://api.corvel.app"],
    ["nothing stored", {}, "https://api.corvel.app"],
    ["a malformed mirror list", { "corvel-discovered-backends": "{", "corvel-active-backend": "https://b.corvel.app" }, "https://b.corvel.app"],
  ])("%s", (_n, items, active) => {
    expect(chooseBackends({ ...base, storage: storage(items) }).active).toBe(active);
  });

  it("uses the primary when storage cannot be read, and only it when pinned", () => {
    expect(chooseBackends({ ...base, storage: storage({}, true) })).toEqual({
      candidates: ["https://api.corvel.app", "https://b.corvel.app"],
      active: "https://api.corvel.app",
    });
    const s = storage({ "corvel-active-backend": "https://b.corvel.app" });
    expect(chooseBackends({ ...base, pinned: true, storage: s })).toEqual({ candidates: ["https://api.corvel.app"], active: "https://api.corvel.app" });
  });
});
