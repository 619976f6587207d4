import { describe, expect, it, vi } from "vitest";
import { EventRouter } from "./eventRouter";

describe("EventRouter", () => {
  it("calls every processor of an event in registration order with the context; others are dropped", () => {
    const router = new EventRouter();
    const calls: string[] = [];
    router.setContext({ userId: "u1" });
    router.register("A", (p, ctx) => void calls.push(`first ${String(p)} ${ctx.userId}`));
    router.register("A", (p) => void calls.push(`second ${String(p)}`));
    router.dispatch("A", 1);
    router.dispatch("B", 2);
    expect(calls).toEqual(["first 1 u1", "second 1"]);
    expect(router.getContext()).toEqual({ userId: "u1", queryClient: null });
    router.clear();
    router.dispatch("A", 3);
    expect(calls).toHaveLength(2);
  });

  it("a throwing or rejecting processor is logged and the others still run", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const router = new EventRouter();
    const after = vi.fn();
    router.register("A", () => {
      throw new Error("boom");
    });
    router.register("A", () => Promise.reject(new Error("later")));
    router.register("A", after);
    router.dispatch("A", {});
    await Promise.resolve();
    expect(after).toHaveBeenCalledTimes(1);
    const lines = errors.mock.calls.map((c) => String(c[1]));
    expect(lines).toEqual(["Processor 'A' threw:", "Async processor 'A' rejected:"]);
    errors.mockRestore();
  });
});
