import { beforeEach, describe, expect, it, vi } from "vitest";
import { presenceState, resetPresence, updatePresence, presenceIn } from "../presenceState";
import { pickOwnStatus } from "./ownStatus";

describe("pickOwnStatus", () => {
  beforeEach(() => {
    resetPresence();
    updatePresence("me", { statusType: "idle", isOnline: true, statusText: "afk", statusEmoji: "🍵" });
  });

  it("the status in use sends nothing", async () => {
    const put = vi.fn(async () => ({}));
    expect(await pickOwnStatus("me", "idle", put)).toBe("unchanged");
    expect(put).not.toHaveBeenCalled();
  });

  it("a different one sends it with the custom status and updates the own entry after the answer", async () => {
    let answer!: () => void;
    const put = vi.fn(() => new Promise<unknown>((ok) => (answer = () => ok({}))));
    const done = pickOwnStatus("me", "invisible", put);
    expect(put).toHaveBeenCalledWith({ statusType: "invisible", statusText: "afk", statusEmoji: "🍵" });
    expect(presenceIn(presenceState.getState(), "me")?.statusType).toBe("idle");
    answer();
    expect(await done).toBe("saved");
    expect(presenceIn(presenceState.getState(), "me")).toMatchObject({ statusType: "invisible", isOnline: false, statusText: "afk", statusEmoji: "🍵" });
  });

  it("without an own entry the user counts as online, and empty texts go as empty strings", async () => {
    resetPresence();
    const put = vi.fn(async () => ({}));
    expect(await pickOwnStatus("me", "online", put)).toBe("unchanged");
    await pickOwnStatus("me", "dnd", put);
    expect(put).toHaveBeenCalledWith({ statusType: "dnd", statusText: "", statusEmoji: "" });
    expect(presenceIn(presenceState.getState(), "me")).toMatchObject({ statusType: "dnd", isOnline: true, statusText: null, statusEmoji: null });
  });

  it("a refused change leaves the own entry as it was", async () => {
    const before = presenceIn(presenceState.getState(), "me");
    await expect(pickOwnStatus("me", "dnd", async () => Promise.reject(new Error("500")))).rejects.toThrow();
    expect(presenceIn(presenceState.getState(), "me")).toEqual(before);
  });
});
