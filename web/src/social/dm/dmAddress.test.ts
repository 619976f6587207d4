import { describe, expect, it, vi } from "vitest";
import { resolveDmAddress, type AddressSources } from "./dmAddress";

const sources = (over: Partial<AddressSources> = {}): AddressSources => ({
  memory: new Map(),
  conversations: [{ userId: "u_alice", username: "alice" }],
  friends: [{ userId: "u_bob", username: "Bob" }],
  lookup: vi.fn(async (n: string) => (n === "carol" ? "u_carol" : null)),
  ...over,
});

describe("resolveDmAddress", () => {
  it.each([
    ["Alice", "u_alice", false],
    ["alice", "u_alice", false],
    ["%41lice", "u_alice", false],
    ["BOB", "u_bob", false],
    ["u_bob", "u_bob", false],
    ["0123456789abcdef", "0123456789abcdef", false],
    ["0123456789ABCDEF0123456789abcdef01234567", "0123456789ABCDEF0123456789abcdef01234567", false],
    // 15 and 41 digits are names
    ["0123456789abcde", "0123456789abcde", true],
    ["0123456789abcdef0123456789abcdef012345678", "0123456789abcdef0123456789abcdef012345678", true],
    ["carol", "u_carol", true],
    ["100%", "100%", true],
    ["%E0%A4%A", "%E0%A4%A", true],
  ])("%s → %s (asks the server: %s)", async (raw, id, asked) => {
    const s = sources();
    expect(await resolveDmAddress(raw, s)).toBe(id);
    expect((s.lookup as ReturnType<typeof vi.fn>).mock.calls.length > 0).toBe(asked);
  });

  it("remembers a looked-up name lower-cased, and only names the server knew", async () => {
    const s = sources();
    expect(await resolveDmAddress("Carol", sources({ memory: s.memory, lookup: async () => "u_carol" }))).toBe("u_carol");
    const again = sources({ memory: s.memory });
    expect(await resolveDmAddress("CAROL", again)).toBe("u_carol");
    expect(again.lookup).not.toHaveBeenCalled();
    expect(await resolveDmAddress("nobody", again)).toBe("nobody");
    expect([...s.memory.keys()]).toEqual(["carol"]);
  });

  it("a failed lookup uses the text as the id", async () => {
    const s = sources({ lookup: async () => Promise.reject(new Error("offline")) });
    expect(await resolveDmAddress("dave", s)).toBe("dave");
    expect(s.memory.size).toBe(0);
  });
});
