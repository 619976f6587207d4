import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { apiFetch, retryDelayMs } from "./apiFetch";
import { ApiError } from "./apiError";
import { authState, initialAuthFields } from "../session/authState";
import { resetRefreshStateForTests } from "../session/refresh";
import { finishSignOut } from "../session/signOut";

const jwt = (exp: number, n = 1) => `h.${btoa(JSON.stringify({ uid: "u1", exp, n })).replace(/=+$/, "")}.s`;
const future = () => Math.floor(Date.now() / 1000) + 3600;
const json = (status: number, body: unknown) =>
  new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });

type Call = { url: string; init: RequestInit };
let calls: Call[];
function stub(answer: (url: string, init: RequestInit, n: number) => Response | Promise<Response>) {
  calls = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit = {}) => {
      calls.push({ url, init });
      return answer(url, init, calls.length);
    }),
  );
}
const auth = (c: Call) => (c.init.headers as Record<string, string>).Authorization;

beforeEach(() => {
  localStorage.clear();
  resetRefreshStateForTests();
  authState.setState(initialAuthFields());
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("apiFetch", () => {
  it("fails before any request when a token is required and none can be had", async () => {
    stub(() => json(200, {}));
    const err = await apiFetch("https://api.corvel.app/x").catch((e: unknown) => e);
    expect(err).toBeInstanceOf(ApiError);
    expect(err).toMatchObject({ message: "No authentication token available", status: 401 });
    expect(calls).toHaveLength(0);
  });

  it.each([
    ["optional", undefined],
    [false, undefined],
  ])("auth %j goes out without a token", async (mode, header) => {
    stub(() => json(200, { ok: 1 }));
    await expect(apiFetch("https://api.corvel.app/x", { auth: mode as false })).resolves.toEqual({ ok: 1 });
    expect(auth(calls[0]!)).toBe(header);
  });

  it("retries a 401 once with the refreshed token", async () => {
    const old = jwt(future(), 1);
    const fresh = jwt(future(), 2);
    authState.setState({ jwt: old, isAuthenticated: true });
    localStorage.setItem("corvel_refresh_token", "r1");
    stub((url, _i, n) => {
      if (url.endsWith("/api/auth/refresh")) return json(200, { success: true, accessToken: fresh, refreshToken: "r2", sessionId: "s" });
      return n === 1 ? json(401, { error: "UNAUTHORIZED" }) : json(200, { ok: true });
    });
    await expect(apiFetch("https://api.corvel.app/x")).resolves.toEqual({ ok: true });
    expect(calls.map((c) => c.url)).toEqual(["https://api.corvel.app/x", "https://api.corvel.app/api/auth/refresh", "https://api.corvel.app/x"]);
    expect([auth(calls[0]!), auth(calls[2]!)]).toEqual([`Bearer ${old}`, `Bearer ${fresh}`]);
  });

  it("a second 401 fails with that response's error, and a failed refresh with the first's", async () => {
    authState.setState({ jwt: jwt(future()), isAuthenticated: true });
    localStorage.setItem("corvel_refresh_token", "r1");
    stub((url, _i, n) => {
      if (url.endsWith("/api/auth/refresh")) return json(200, { success: true, accessToken: jwt(future(), 9), refreshToken: "r2" });
      return json(401, { error: "UNAUTHORIZED", message: `401 number ${n}` });
    });
    await expect(apiFetch("https://api.corvel.app/x")).rejects.toMatchObject({ status: 401, message: "401 number 3", body: { message: "401 number 3" } });

    resetRefreshStateForTests();
    stub((url) =>
      url.endsWith("/api/auth/refresh") ? json(503, { error: "DOWN" }) : json(401, { error: "UNAUTHORIZED", message: "expired" }),
    );
    await expect(apiFetch("https://api.corvel.app/y")).rejects.toMatchObject({ status: 401, body: { error: "UNAUTHORIZED", message: "expired" } });
    expect(authState.getState().isAuthenticated).toBe(true);
  });

  describe("a request of an account that signed out meanwhile", () => {
    // The first account signs out and the next one signs in while `held` is outstanding.
    const switchAccounts = (next: string) => {
      finishSignOut();
      authState.setState({ jwt: next, isAuthenticated: true });
      localStorage.setItem("corvel_refresh_token", "r-next");
    };
    const deferred = () => {
      let answer!: (r: Response) => void;
      return { held: new Promise<Response>((r) => (answer = r)), answer };
    };

    it("fails on its late 401 without a refresh or a retry under the next account", async () => {
      const first = jwt(future(), 1);
      const next = jwt(future(), 2);
      authState.setState({ jwt: first, isAuthenticated: true });
      localStorage.setItem("corvel_refresh_token", "r1");
      const { held, answer } = deferred();
      stub((url, _i, n) => {
        if (url.endsWith("/api/auth/refresh")) return json(200, { success: true, accessToken: jwt(future(), 3), refreshToken: "r2" });
        return n === 1 ? held : json(200, { leaked: true });
      });
      const p = apiFetch("https://api.corvel.app/x", { method: "DELETE" }).catch((e: unknown) => e);
      await vi.waitFor(() => expect(calls).toHaveLength(1));
      switchAccounts(next);
      answer(json(401, { error: "UNAUTHORIZED", message: "revoked" }));
      expect(await p).toMatchObject({ status: 401, message: "revoked" });
      expect(calls.map((c) => auth(c))).toEqual([`Bearer ${first}`]);
      expect([authState.getState().jwt, localStorage.getItem("corvel_refresh_token")]).toEqual([next, "r-next"]);
    });

    it("is not sent when its token's refresh answers after the sign-out, and the answer is dropped", async () => {
      const next = jwt(future(), 2);
      authState.setState({ jwt: jwt(Math.floor(Date.now() / 1000) + 10, 1), isAuthenticated: true });
      localStorage.setItem("corvel_refresh_token", "r1");
      const { held, answer } = deferred();
      stub((url) => (url.endsWith("/api/auth/refresh") ? held : json(200, { leaked: true })));
      const p = apiFetch("https://api.corvel.app/x").catch((e: unknown) => e);
      await vi.waitFor(() => expect(calls).toHaveLength(1));
      switchAccounts(next);
      answer(json(401, { success: false, error: "SESSION_REVOKED" }));
      expect(await p).toMatchObject({ status: 401 });
      expect(calls.map((c) => c.url)).toEqual(["https://api.corvel.app/api/auth/refresh"]);
      // The old account's refused refresh neither signs the next one out nor replaces its tokens.
      expect(authState.getState()).toMatchObject({ jwt: next, isAuthenticated: true });
      expect(localStorage.getItem("corvel_refresh_token")).toBe("r-next");
    });
  });

  it("never answers a 401 of the refresh endpoint with a refresh", async () => {
    authState.setState({ jwt: jwt(future()) });
    stub(() => json(401, { error: "INVALID_REFRESH_TOKEN" }));
    await expect(apiFetch("https://api.corvel.app/api/auth/refresh", { method: "POST" })).rejects.toMatchObject({ message: "HTTP 401" });
    expect(calls).toHaveLength(1);
  });

  it.each([
    ["204 gives nothing and is not parsed", new Response(null, { status: 204 }), { value: undefined }],
    ["429 with the body's message", json(429, { message: "Slow down", retryAfter: 3 }), { status: 429, message: "Slow down" }],
    ["429 without JSON", new Response("busy", { status: 429 }), { status: 429, message: "Rate limited", body: null }],
    ["error JSON without message", json(500, { error: "HTTP 500" }), { status: 500, message: "HTTP 500", body: { error: "HTTP 500" } }],
    ["error text body", new Response("Bad gateway", { status: 502 }), { status: 502, message: "HTTP 502", body: "Bad gateway" }],
  ])("%s", async (_n, res, expected) => {
    stub(() => res);
    const out = await apiFetch("https://api.corvel.app/x", { auth: false }).then(
      (value) => ({ value }),
      (e: unknown) => e,
    );
    expect(out).toMatchObject(expected);
  });

  it("a success body that is not JSON fails with the parse error", async () => {
    stub(() => new Response("<html>", { status: 200 }));
    await expect(apiFetch("https://api.corvel.app/x", { auth: false })).rejects.toBeInstanceOf(SyntaxError);
  });

  it("returns the response itself when raw", async () => {
    stub(() => json(200, { a: 1 }));
    const res = await apiFetch<Response>("https://api.corvel.app/x", { auth: false, raw: true });
    expect(res).toBeInstanceOf(Response);
  });

  it("serialises plain objects as JSON and sends other bodies unchanged", async () => {
    stub(() => json(200, {}));
    const form = new FormData();
    const params = new URLSearchParams("a=1");
    const bytes = new Uint8Array([1, 2]);
    await apiFetch("https://api.corvel.app/1", { auth: false, method: "POST", body: { a: 1 } });
    await apiFetch("https://api.corvel.app/2", { auth: false, method: "POST", body: { a: 1 }, headers: { "content-type": "text/x" } });
    await apiFetch("https://api.corvel.app/3", { auth: false, method: "POST", body: form });
    await apiFetch("https://api.corvel.app/4", { auth: false, method: "POST", body: params });
    await apiFetch("https://api.corvel.app/5", { auth: false, method: "POST", body: bytes });
    await apiFetch("https://api.corvel.app/6", { auth: false, method: "POST", body: [1, 2] });
    const h = (i: number) => calls[i]!.init.headers as Record<string, string>;
    expect([calls[0]!.init.body, h(0)["Content-Type"]]).toEqual(['{"a":1}', "application/json"]);
    expect(h(1)).toEqual({ "content-type": "text/x" });
    expect([calls[2]!.init.body, calls[3]!.init.body, calls[4]!.init.body]).toEqual([form, params, bytes]);
    expect(h(2)["Content-Type"]).toBeUndefined();
    expect([calls[5]!.init.body, h(5)["Content-Type"]]).toEqual(["[1,2]", undefined]);
  });

  it("passes further request options through", async () => {
    stub(() => json(200, {}));
    const ctrl = new AbortController();
    await apiFetch("https://api.corvel.app/x", { auth: false, signal: ctrl.signal, cache: "no-store" });
    expect(calls[0]!.init).toMatchObject({ signal: ctrl.signal, cache: "no-store", method: "GET" });
  });

  it("retries 429 and 5xx only when asked, honouring Retry-After", async () => {
    vi.useFakeTimers();
    stub((_u, _i, n) => (n === 1 ? new Response("", { status: 503, headers: { "Retry-After": "2" } }) : json(200, { n })));
    const p = apiFetch("https://api.corvel.app/x", { auth: false, retries: 2 });
    await vi.advanceTimersByTimeAsync(1999);
    expect(calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    await expect(p).resolves.toEqual({ n: 2 });
  });

  it.each([
    ["5", 0, 5000],
    ["0", 1, 2000],
    ["soon", 0, 1000],
    [null, 3, 8000],
    [null, 5, 10000],
  ])("Retry-After %j before retry %i waits %i ms (+ up to 500)", (header, attempt, ms) => {
    expect(retryDelayMs(header, attempt, () => 0)).toBe(ms);
    if (header === null) expect(retryDelayMs(header, attempt, () => 0.999)).toBe(ms + 499);
  });
});
