import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installHost } from "../host/testHost";

type Deferred = { resolve: (v: unknown) => void; reject: (e: unknown) => void };
const status = (state: string, version: string | null = "2.0.0") => ({ state, version, notes: null, progress: null, needsAdmin: false, manualOnly: false, error: null });
const flush = () => new Promise((r) => setTimeout(r, 0));

let pending: Record<string, Deferred[]>;
let host: ReturnType<typeof installHost>;

async function freshStore() {
  vi.resetModules();
  return import("./store");
}

beforeEach(() => {
  pending = {};
  host = installHost((cmd) => new Promise((resolve, reject) => (pending[cmd] ??= []).push({ resolve, reject })));
});

afterEach(() => {
  delete (window as { __CORVEL_HOST__?: unknown }).__CORVEL_HOST__;
});

describe("appUpdateStore start", () => {
  it("subscribes before it asks, and an event seen first wins over the older answer", async () => {
    const store = await freshStore();
    const seen: string[] = [];
    store.subscribeAppUpdate(() => seen.push(store.getAppUpdate().state));
    expect(host.invoke.mock.calls.map((c) => c[0])).toEqual(["plugin:event|listen"]);
    pending["plugin:event|listen"]![0]!.resolve(null);
    await flush();
    expect(host.invoke.mock.calls.map((c) => c[0])).toEqual(["plugin:event|listen", "get_update_status"]);
    host.fire("update-status", status("downloading"));
    pending["get_update_status"]![0]!.resolve(status("checking"));
    await flush();
    expect(store.getAppUpdate().state).toBe("downloading");
    host.fire("update-status", status("ready"));
    expect(seen).toEqual(["downloading", "ready"]);
  });

  it("takes the answer when no event came first; later events still replace it whole", async () => {
    const store = await freshStore();
    store.subscribeAppUpdate(() => {});
    pending["plugin:event|listen"]![0]!.resolve(null);
    await flush();
    pending["get_update_status"]![0]!.resolve({ ...status("ready"), needsAdmin: true });
    await flush();
    expect(store.getAppUpdate()).toMatchObject({ state: "ready", needsAdmin: true });
    host.fire("update-status", status("installing"));
    expect(store.getAppUpdate()).toEqual(status("installing"));
  });

  // A failed start stays quiet, keeps "idle" and is never tried again on this page.
  it.each([
    ["the subscription", "plugin:event|listen"],
    ["the status query", "get_update_status"],
  ])("a failure of %s leaves idle and is not retried", async (_what, failing) => {
    const store = await freshStore();
    const errors = vi.spyOn(console, "error");
    store.subscribeAppUpdate(() => {});
    if (failing === "get_update_status") {
      pending["plugin:event|listen"]![0]!.resolve(null);
      await flush();
    }
    pending[failing]![0]!.reject("boom");
    await flush();
    store.subscribeAppUpdate(() => {});
    void store.checkForUpdateNow().catch(() => {});
    await flush();
    const starts = host.invoke.mock.calls.filter((c) => c[0] === "plugin:event|listen" || c[0] === "get_update_status");
    expect(starts).toHaveLength(failing === "get_update_status" ? 2 : 1);
    expect(store.getAppUpdate().state).toBe("idle");
    expect(errors).not.toHaveBeenCalled();
  });

  it("does nothing without the host bridge: no start, and a check returns at once", async () => {
    delete (window as { __CORVEL_HOST__?: unknown }).__CORVEL_HOST__;
    const store = await freshStore();
    store.subscribeAppUpdate(() => {});
    await expect(store.checkForUpdateNow()).resolves.toBeUndefined();
    expect(host.invoke).not.toHaveBeenCalled();
    expect(store.getAppUpdate().state).toBe("idle");
  });

  it("passes a rejected install to the caller with the host's text", async () => {
    const store = await freshStore();
    const install = store.installUpdateNow();
    pending["install_update_now"]![0]!.reject("No update has been downloaded yet.");
    const e = await install.catch((x: unknown) => x);
    expect(store.failureText(e)).toBe("No update has been downloaded yet.");
    expect(store.failureText(new Error("disk full"))).toBe("disk full");
  });
});
