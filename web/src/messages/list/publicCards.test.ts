import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { authState, initialAuthFields } from "../../core/session/authState";
import { accessToken, json, scriptFetch } from "../../core/session/testSupport";
import { loadPublicCard, resetPublicCards } from "./publicCards";

const card = { id: "s_pub", name: "Pub", memberCount: 3 };

beforeEach(() => {
  authState.setState({ ...initialAuthFields(), isAuthenticated: true, isLoading: false, jwt: accessToken(0), user: { id: "u1" } as never });
  resetPublicCards();
});
afterEach(() => vi.unstubAllGlobals());

describe("public cards", () => {
  it("asks once per server, however many ask at once, and remembers a 404", async () => {
    const calls = scriptFetch((url) => (url.includes("s_pub") ? json(200, card) : json(404, { message: "Server not found" })));
    await Promise.all([loadPublicCard("s_pub"), loadPublicCard("s_pub"), loadPublicCard("s_gone"), loadPublicCard("s_gone")]);
    await Promise.all([loadPublicCard("s_pub"), loadPublicCard("s_gone")]);
    expect(calls.map((c) => c.url.replace(/^.*\/api\//, ""))).toEqual(["servers/s_pub/public", "servers/s_gone/public"]);
  });

  it("asks again after a failure that is not a 404", async () => {
    const calls = scriptFetch((_url, _body, n) => (n === 1 ? json(500, { message: "down" }) : json(200, card)));
    await loadPublicCard("s_pub");
    await loadPublicCard("s_pub");
    await loadPublicCard("s_pub");
    expect(calls).toHaveLength(2);
  });
});
