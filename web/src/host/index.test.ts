import { afterEach, describe, expect, it } from "vitest";
import { emit, invoke, isDesktopHost, listen } from "./index";
import { installHost, removeHost } from "./testHost";

afterEach(removeHost);

describe("host bridge client", () => {
  it("rejects at once without the host", async () => {
    expect(isDesktopHost()).toBe(false);
    await expect(invoke("greet", { name: "x" })).rejects.toThrow(/not available/);
  });

  it("passes the host's error string through unchanged", async () => {
    installHost(async () => {
      throw "Command nope not found";
    });
    await expect(invoke("nope")).rejects.toBe("Command nope not found");
  });

  it("delivers events to listeners until they unlisten, and undoes a refused listen", async () => {
    const host = installHost(async () => null);
    const seen: unknown[] = [];
    const stop = await listen<number>("tick", (e) => seen.push(e.payload));
    host.fire("tick", 1);
    host.fire("other", 2);
    stop();
    stop();
    host.fire("tick", 3);
    expect(seen).toEqual([1]);
    expect(host.invoke).toHaveBeenCalledWith("plugin:event|unlisten", expect.objectContaining({ event: "tick" }));
    expect(host.invoke.mock.calls.filter(([c]) => c === "plugin:event|unlisten")).toHaveLength(1);

    host.invoke.mockImplementation(async () => {
      throw "Command plugin:event|listen not allowed by ACL";
    });
    await expect(listen("tick", () => seen.push("late"))).rejects.toMatch(/not allowed/);
    host.fire("tick", 4);
    expect(seen).toEqual([1]);
  });

  it("emits with a null payload when none is given", async () => {
    const host = installHost(async () => null);
    await emit("overlay://ready");
    expect(host.invoke).toHaveBeenCalledWith("plugin:event|emit", { event: "overlay://ready", payload: null });
  });
});
