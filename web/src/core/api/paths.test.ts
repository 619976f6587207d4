import { describe, expect, it } from "vitest";
import { ApiError } from "./apiError";
import { pathSegment, slashedPath, withQuery, withSegments } from "./paths";

describe("path segments", () => {
  it.each([
    ["abc", "abc"],
    [42, "42"],
    ["a b", "a%20b"],
    ["../x", "..%2Fx"],
    ["a/../b", "a%2F..%2Fb"],
    ["%2e%2e", "%252e%252e"],
    ["x?y=1#z", "x%3Fy%3D1%23z"],
    ["...", "..."],
  ])("%j becomes %j", (v, out) => {
    expect(pathSegment(v)).toBe(out);
  });

  it.each([[""], ["."], [".."], [null], [undefined]])("%j is refused with an ApiError", (v) => {
    const call = () => pathSegment(v as string);
    expect(call).toThrow(ApiError);
    try {
      call();
    } catch (e) {
      expect((e as ApiError).status).toBe(400);
    }
  });

  it("checks a slashed key part by part", () => {
    expect(slashedPath("a/b c/d")).toBe("a/b%20c/d");
    expect(() => slashedPath("/a")).toThrow(ApiError);
    expect(() => slashedPath("a//b")).toThrow(ApiError);
    expect(() => slashedPath("a/../b")).toThrow(ApiError);
  });

  it("appends encoded segments to a prefix key", () => {
    expect(withSegments("https://h/servers", "s/1", "roles")).toBe("https://h/servers/s%2F1/roles");
    expect(() => withSegments("https://h/servers", "..", "roles")).toThrow(ApiError);
  });

  it("builds query strings with URLSearchParams", () => {
    expect(withQuery("https://h/p", { q: "a&b=c", n: 2, skip: undefined, none: null })).toBe("https://h/p?q=a%26b%3Dc&n=2");
    expect(withQuery("https://h/p?x=1", { y: "2" })).toBe("https://h/p?x=1&y=2");
    expect(withQuery("https://h/p", {})).toBe("https://h/p");
  });
});
