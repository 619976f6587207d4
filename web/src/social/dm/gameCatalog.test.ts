import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { authState, initialAuthFields } from "../../core/session/authState";
import { accessToken, json, scriptFetch } from "../../core/session/testSupport";
import { loadGameCatalog, resetGameCatalog } from "./gameCatalog";

beforeEach(() => {
  authState.setState({ ...initialAuthFields(), isAuthenticated: true, isLoading: false, jwt: accessToken(0), user: { id: "u1" } as never });
  resetGameCatalog();
});
afterEach(() => resetGameCatalog());

describe("game catalogue", () => {
  it("a failed load answers empty and is tried again; a good one is kept for the session", async () => {
    let down = true;
    const calls = scriptFetch(() => (down ? json(503, { message: "down" }) : json(200, { success: true, games: [{ id: "g1", name: "One" }, { name: "no id" }] })));
    expect(await loadGameCatalog()).toEqual([]);
    down = false;
    expect((await loadGameCatalog()).map((g) => g.id)).toEqual(["g1"]);
    expect((await loadGameCatalog()).map((g) => g.id)).toEqual(["g1"]);
    expect(calls.filter((c) => c.url.includes("/games/catalog")).length).toBe(2);
  });
});
