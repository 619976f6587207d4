import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../i18n";
import { installHost, removeHost } from "../host/testHost";
import { INTEGRATION_REGISTRY_URL } from "../core/config";
import { decodeSignatureFile, loadRegistry, REGISTRY_CACHE_KEY, workerScript } from "./gameIntegrations";
import { initialIntegrationFields, integrationStore } from "./integrationStore";

const b64 = (s: string) => btoa(String.fromCharCode(...new TextEncoder().encode(s)));
// A signature text's trusted comment may hold any UTF-8 text.
const SIGNATURE = "untrusted comment: x\nRWQsig\ntrusted comment: Spiel für alle — 🎮\nglobal\n";
const entry = (id: string, extra: Record<string, unknown> = {}) => ({
  id, version: "1.0.0", name: id, module: `${id}.js`, receiver: { type: "valve-gsi" }, match: { steamAppIds: ["1"] }, features: [], ...extra,
});
const REGISTRY = JSON.stringify({
  integrations: [entry("good"), entry("future", { minAppVersion: "9.0.0" }), entry("other", { receiver: { type: "other-feed" } }), entry("bare", { receiver: undefined }), null],
});
const GOOD_SIG = b64(SIGNATURE);

type Files = Record<string, string | number | Error>;
function serve(files: Files) {
  const fetchMock = vi.fn(async (url: string, init?: RequestInit) => {
    expect(init?.cache).toBe("no-store");
    const f = files[url.slice(INTEGRATION_REGISTRY_URL.length + 1)];
    if (f instanceof Error) throw f;
    if (typeof f === "number") return new Response("no", { status: f });
    if (f === undefined) return new Response("", { status: 404 });
    return new Response(f);
  });
  vi.stubGlobal("fetch", fetchMock);
  return fetchMock;
}

let verified: { content: string; signature: string }[];
function host(valid: (content: string, signature: string) => boolean | Promise<boolean>) {
  verified = [];
  return installHost(async (cmd, args) => {
    if (cmd === "plugin:app|version") return "1.7.21";
    if (cmd === "integration_verify") {
      const { content, signature } = args as { content: string; signature: string };
      verified.push({ content, signature });
      return valid(content, signature);
    }
    return null;
  });
}
const onlyOurs = (content: string, signature: string) => content === REGISTRY && signature === SIGNATURE;

beforeAll(() => initI18n());
beforeEach(() => {
  localStorage.clear();
  integrationStore.setState(initialIntegrationFields());
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  removeHost();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("signature files", () => {
  it.each([
    ["base64 of UTF-8 text, with white space around", ` \n${GOOD_SIG}\n`, SIGNATURE],
    ["not base64", "%%%", null],
    ["bytes that are not UTF-8", btoa("\xff\xfe"), null],
  ])("%s", (_what, file, want) => {
    expect(decodeSignatureFile(file)).toBe(want);
  });
});

describe("loading the registry", () => {
  it("checks the download with the decoded signature, caches it and keeps only the usable entries", async () => {
    host(onlyOurs);
    serve({ "index.json": REGISTRY, "index.json.sig": `${GOOD_SIG}\n` });
    const got = await loadRegistry();
    expect(got.map((m) => m.id)).toEqual(["good"]);
    expect(verified).toEqual([{ content: REGISTRY, signature: SIGNATURE }]);
    expect(JSON.parse(localStorage.getItem(REGISTRY_CACHE_KEY)!)).toEqual({ body: REGISTRY, sig: `${GOOD_SIG}\n` });
    expect(integrationStore.getState()).toMatchObject({ registryLoaded: true, registryError: null });
  });

  const cached = () => localStorage.setItem(REGISTRY_CACHE_KEY, JSON.stringify({ body: REGISTRY, sig: GOOD_SIG }));
  it.each<[string, Files, boolean, string[], string | null]>([
    ["offline, with a good cache", { "index.json": new TypeError("Failed to fetch"), "index.json.sig": new TypeError("Failed to fetch") }, true, ["good"], null],
    ["a tampered download, with a good cache", { "index.json": `${REGISTRY} `, "index.json.sig": GOOD_SIG }, true, ["good"], null],
    ["a tampered download, no cache", { "index.json": `${REGISTRY} `, "index.json.sig": GOOD_SIG }, false, [], "The downloaded list failed its signature check."],
    ["a signature file that is not base64, no cache", { "index.json": REGISTRY, "index.json.sig": "***" }, false, [], "The downloaded list failed its signature check."],
    ["a withheld signature, no cache", { "index.json": REGISTRY, "index.json.sig": 503 }, false, [], `${INTEGRATION_REGISTRY_URL}/index.json.sig: HTTP 503`],
  ])("%s", async (_what, files, withCache, ids, error) => {
    host(onlyOurs);
    serve(files);
    if (withCache) cached();
    integrationStore.setState({ registry: [entry("earlier") as never] });
    const got = await loadRegistry();
    expect(got.map((m) => m.id)).toEqual(ids);
    const s = integrationStore.getState();
    expect(s.registryError).toBe(error);
    expect(s.registryLoaded).toBe(true);
    // A load that gives nothing keeps the entries shown before.
    expect(s.registry.map((m) => m.id)).toEqual(ids.length ? ids : ["earlier"]);
    // Nothing unchecked is ever stored.
    expect(localStorage.getItem(REGISTRY_CACHE_KEY)).toBe(withCache ? JSON.stringify({ body: REGISTRY, sig: GOOD_SIG }) : null);
  });

  it("checks a cached copy again and ignores it when it no longer passes, also when the host rejects", async () => {
    for (const answer of [() => false, () => Promise.reject("boom")]) {
      host(answer);
      serve({ "index.json": new TypeError("Failed to fetch"), "index.json.sig": new TypeError("Failed to fetch") });
      cached();
      expect(await loadRegistry()).toEqual([]);
      expect(integrationStore.getState().registryError).toBe("Failed to fetch");
      expect(verified).toHaveLength(1);
    }
  });

  it("does nothing on the website", async () => {
    const f = serve({});
    expect(await loadRegistry()).toEqual([]);
    expect(f).not.toHaveBeenCalled();
    expect(integrationStore.getState().registryLoaded).toBe(false);
  });
});

describe("the worker's message handler", () => {
  // Runs the worker script in a stand-in of the worker's global scope; one report in, the replies out.
  function replies(module: string, report: unknown = { map: {} }): unknown[] {
    const posted: unknown[] = [];
    const self: { onmessage?: (e: { data: unknown }) => void; postMessage: (v: unknown) => void } = {
      postMessage: (v) => posted.push(structuredClone(v)),
    };
    new Function("self", "postMessage", workerScript(module))(self, self.postMessage);
    self.onmessage?.({ data: report });
    return posted;
  }

  it.each([
    ["a list", "var CorvelIntegration = { onPayload: (r) => [{ type: 'clear', saw: Object.keys(r) }] };", [[{ type: "clear", saw: ["map"] }]]],
    ["a top-level const", "const CorvelIntegration = { onPayload: () => [1] };", [[1]]],
    ["no object", "var other = 1;", [[]]],
    ["no method", "var CorvelIntegration = {};", [[]]],
    ["null", "var CorvelIntegration = { onPayload: () => null };", [[]]],
    ["zero", "var CorvelIntegration = { onPayload: () => 0 };", [[]]],
    ["an empty text", "var CorvelIntegration = { onPayload: () => '' };", [[]]],
    ["a throw", "var CorvelIntegration = { onPayload: () => { throw new Error('x'); } };", [[]]],
    ["something that cannot be posted", "var CorvelIntegration = { onPayload: () => [() => 1] };", [[]]],
    ["a module ending in a line comment", "var CorvelIntegration = { onPayload: () => [2] }; // end", [[2]]],
  ])("%s gives one reply", (_what, module, want) => {
    expect(replies(module)).toEqual(want);
  });
});
