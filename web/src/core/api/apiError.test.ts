import { describe, expect, it } from "vitest";
import { ApiError, apiErrorMessage } from "./apiError";

describe("apiErrorMessage", () => {
  it.each([
    ["the server's message", new ApiError("  Name already taken ", 409, { message: "Name already taken" }), "Name already taken"],
    ["a bare status text", new ApiError("HTTP 500", 500, { error: "HTTP 500" }), "fallback"],
    ["an empty message", new ApiError("   ", 400, {}), "fallback"],
    ["no body", new ApiError("No authentication token available", 401), "fallback"],
    ["a null body", new ApiError("Server said no", 500, null), "fallback"],
    ["a text body", new ApiError("HTTP 502", 502, "Bad gateway"), "fallback"],
    ["HTTP with more words", new ApiError("HTTP 500 happened", 500, {}), "HTTP 500 happened"],
    ["a network failure", new TypeError("Failed to fetch"), "fallback"],
    ["not an error", "boom", "fallback"],
  ])("%s", (_name, error, text) => {
    expect(apiErrorMessage(error, "fallback")).toBe(text);
  });

  it("names itself and keeps status and body", () => {
    const e = new ApiError("m", 418, { a: 1 });
    expect(e).toBeInstanceOf(Error);
    expect([e.name, e.status, e.body]).toEqual(["ApiError", 418, { a: 1 }]);
    expect("body" in new ApiError("m", 401)).toBe(false);
  });
});
