import { afterEach, describe, expect, it } from "vitest";
import { pathShowsDm, resetActiveDm, setActiveDmUserId } from "./activeDm";

afterEach(() => resetActiveDm());

describe("whether a path shows a user's conversation", () => {
  it.each([
    ["/dm/alice", null, false],
    ["/dm/alice", "u_alice", true],
    ["/dm/u_alice", null, true],
    ["/dm/u_alice?msg=m1", null, true],
    ["/dm/u%5Falice", null, true],
    ["/dm/%E0%A4%A", null, false],
    ["/dashboard", "u_alice", false],
  ])("%s with %s active: %s", (path, active, want) => {
    setActiveDmUserId(active);
    expect(pathShowsDm(path, "u_alice")).toBe(want);
  });
});
