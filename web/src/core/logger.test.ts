import { afterEach, describe, expect, it, vi } from "vitest";
import { createLogger, redact } from "./logger";

describe("redact", () => {
  it.each([
    ["Authorization: Bearer abc.DEF-1_2~3+4/5==", "Authorization: Bearer [REDACTED]"],
    ["Bearer\t xyz and Bearer  q", "Bearer [REDACTED] and Bearer [REDACTED]"],
    ["bearer abc", "bearer abc"],
    ["wss://gw/?JWT=eyJ.a.b&x=1", "wss://gw/?jwt=[REDACTED]&x=1"],
    ["no secrets here", "no secrets here"],
  ])("text %j", (input, expected) => {
    expect(redact(input)).toBe(expected);
  });

  it("replaces properties whose name contains a listed word, at any depth", () => {
    const out = redact({ accessToken: "a", user: { name: "Mira", pinned: true, tags: ["Bearer t"] }, count: 3 });
    expect(out).toEqual({ accessToken: "[REDACTED]", user: { name: "Mira", pinned: "[REDACTED]", tags: ["Bearer [REDACTED]"] }, count: 3 });
  });

  it("turns errors, dates, regular expressions, cycles and deep nesting into safe forms", () => {
    const cyclic: Record<string, unknown> = { a: 1 };
    cyclic.self = cyclic;
    let deep: Record<string, unknown> = {};
    const top = deep;
    for (let i = 0; i < 12; i++) deep = (deep.n = {}) as Record<string, unknown>;
    const err = new TypeError("boom Bearer abc");
    expect(redact(err)).toEqual({ name: "TypeError", message: "boom Bearer [REDACTED]", stack: "[Stack trace hidden in production]" });
    expect(redact(new Date(0))).toBe("1970-01-01T00:00:00.000Z");
    expect(redact(/a+b/g)).toBe("/a+b/g");
    expect(redact(cyclic)).toEqual({ a: 1, self: "[Circular Reference]" });
    expect(JSON.stringify(redact(top))).toContain('"[Max depth exceeded]"');
    expect(redact(42)).toBe(42);
  });
});

describe("createLogger", () => {
  afterEach(() => vi.restoreAllMocks());

  it("prints errors always, other levels only when enabled or verbose, with time and namespace", () => {
    const err = vi.spyOn(console, "error").mockImplementation(() => {});
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    const debug = vi.spyOn(console, "debug").mockImplementation(() => {});
    const logger = createLogger("App");
    logger.log("hidden");
    logger.debug("hidden");
    logger.error("failed", { password: "x" });
    expect(log).not.toHaveBeenCalled();
    expect(debug).not.toHaveBeenCalled();
    expect(err).toHaveBeenCalledTimes(1);
    const [prefix, msg, obj] = err.mock.calls[0];
    expect(prefix).toMatch(/^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z\] \[App\]$/);
    expect([msg, obj]).toEqual(["failed", { password: "[REDACTED]" }]);
    logger.enabled = true;
    logger.log("shown");
    expect(log).toHaveBeenCalledTimes(1);
    logger.verbose = true;
    logger.debug("shown");
    expect(debug).toHaveBeenCalledTimes(1);
  });
});
