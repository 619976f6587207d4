import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../../i18n";
import { authState, initialAuthFields } from "../../core/session/authState";
import { createTypingSender, processDmTypingStart, processDmTypingStop, processTypingStart, processTypingStop, resetTyping, typingState, typingText } from "./typing";

beforeAll(() => initI18n());
beforeEach(() => {
  vi.useFakeTimers();
  resetTyping();
  authState.setState({ ...initialAuthFields(), user: { id: "me", name: "Me", username: "me" } as never });
});
afterEach(() => vi.useRealTimers());

describe("sending typing", () => {
  it("sends one start per 3 s and a stop 5 s after the last change", () => {
    const events: string[] = [];
    const sender = createTypingSender(
      () => events.push(`start@${Date.now()}`),
      () => events.push(`stop@${Date.now()}`),
    );
    const t0 = Date.now();
    for (let ms = 0; ms <= 7000; ms += 500) {
      vi.setSystemTime(t0 + ms);
      sender.change("x".repeat(ms / 500 + 1));
      vi.advanceTimersByTime(ms === 7000 ? 0 : 500);
    }
    vi.advanceTimersByTime(4999);
    expect(events.map((e) => Number(e.split("@")[1]) - t0)).toEqual([0, 3000, 6000]);
    vi.advanceTimersByTime(1);
    expect(events.at(-1)).toBe(`stop@${t0 + 12000}`);
    expect(events).toHaveLength(4);
  });

  it("stops at once when the box empties or a message goes, and only after a start", () => {
    const events: string[] = [];
    const sender = createTypingSender(
      () => events.push("start"),
      () => events.push("stop"),
    );
    sender.stop();
    expect(events).toEqual([]);
    sender.change("hi");
    sender.change("");
    sender.change("again");
    sender.stop();
    vi.advanceTimersByTime(10_000);
    expect(events).toEqual(["start", "stop", "start", "stop"]);
  });
});

describe("showing typing", () => {
  const names = (key: string) => (typingState.getState().byKey[key] ?? []).map((e) => e.userName);

  it("keeps entries per key, ignores the user's own, and drops one 8 s after its last start", () => {
    processTypingStart({ channelId: "c1", userId: "u1", userName: "alice", displayName: "Al" });
    processTypingStart({ channelId: "c1", userId: "me", userName: "me" });
    processTypingStart({ channelId: "c1", threadPostId: "p1", userId: "u2", userName: "bob" });
    processDmTypingStart({ userId: "u3", userName: "cara" });
    expect([names("c1"), names("c1:p1"), names("u3")]).toEqual([["Al"], ["bob"], ["cara"]]);
    vi.advanceTimersByTime(5000);
    processTypingStart({ channelId: "c1", userId: "u1", userName: "alice", displayName: "Al" });
    vi.advanceTimersByTime(3000);
    expect(names("c1")).toEqual(["Al"]);
    expect(names("c1:p1")).toEqual([]);
    vi.advanceTimersByTime(5000);
    expect(names("c1")).toEqual([]);
    processDmTypingStop({ userId: "u3" });
    expect(names("u3")).toEqual([]);
  });

  it("tells listeners of a refresh only when the name or picture changed; a stop removes at once", () => {
    const seen = vi.fn();
    const off = typingState.subscribe(seen);
    processTypingStart({ channelId: "c1", userId: "u1", userName: "alice" });
    processTypingStart({ channelId: "c1", userId: "u1", userName: "alice" });
    expect(seen).toHaveBeenCalledTimes(1);
    processTypingStart({ channelId: "c1", userId: "u1", userName: "alice", userAvatar: "/a.png" });
    expect(seen).toHaveBeenCalledTimes(2);
    processTypingStop({ channelId: "c1", userId: "u1" });
    expect(names("c1")).toEqual([]);
    off();
  });

  it.each([
    [["Al"], "Al is typing"],
    [["Al", "Bo"], "Al and Bo are typing"],
    [["Al", "Bo", "Cy"], "Al, Bo, and Cy are typing"],
    [["Al", "Bo", "Cy", "Di"], "4 people are typing"],
    [[], ""],
  ])("%j reads %j", (list, text) => {
    expect(typingText(list)).toBe(text);
  });
});
