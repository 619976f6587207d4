import { describe, expect, it, vi } from "vitest";
import { createMessageNonce, createNonce } from "./nonce";

describe("nonces", () => {
  it("are the time in milliseconds, an underscore and nine base-36 characters", () => {
    vi.spyOn(Date, "now").mockReturnValue(1700000000123);
    expect(createNonce()).toMatch(/^1700000000123_[0-9a-z]{9}$/);
    expect(createMessageNonce()).toMatch(/^temp_1700000000123_[0-9a-z]{9}$/);
    vi.restoreAllMocks();
  });
});
