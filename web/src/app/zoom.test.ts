import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

type Calls = { command: string; args: unknown }[];
const disposers: (() => void)[] = [];

async function freshZoom(stored: string | null, desktop: boolean) {
  vi.resetModules();
  localStorage.clear();
  if (stored !== null) localStorage.setItem("corvel_zoom_v1", stored);
  const calls: Calls = [];
  const w = window as unknown as { __CORVEL_HOST__?: unknown };
  if (desktop) {
    w.__CORVEL_HOST__ = {
      label: "main",
      invoke: async (command: string, args: unknown) => {
        calls.push({ command, args });
        return null;
      },
    };
  } else delete w.__CORVEL_HOST__;
  const zoom = await import("./zoom");
  disposers.push(zoom.initZoom());
  return { zoom, calls };
}

const key = (k: string, mods: KeyboardEventInit = { ctrlKey: true }) =>
  new KeyboardEvent("keydown", { key: k, cancelable: true, ...mods });

describe("zoom", () => {
  beforeEach(() => localStorage.clear());
  afterEach(() => {
    disposers.splice(0).forEach((d) => d());
    delete (window as unknown as { __CORVEL_HOST__?: unknown }).__CORVEL_HOST__;
  });

  it.each([
    ["1.2", 1.25],
    ["1.05", 1],
    ["0", 1],
    ["-2", 1],
    ["abc", 1],
    ["3", 1.5],
    ["0.1", 0.8],
    ["0.86", 0.9],
    ["0.85", 0.8],
  ])("stored %s loads as %s", async (stored, level) => {
    const { zoom } = await freshZoom(stored, false);
    expect(zoom.getZoom()).toBe(level);
  });

  it("applies a stored level through the web view at boot, only in the desktop shell", async () => {
    expect((await freshZoom("1.25", true)).calls).toEqual([
      { command: "plugin:webview|set_webview_zoom", args: { value: 1.25 } },
    ]);
    expect((await freshZoom("1", true)).calls).toEqual([]);
  });

  it("keys step through the levels, clamp at the ends and reset with 0", async () => {
    const { zoom, calls } = await freshZoom("1.25", true);
    const seen: number[] = [];
    zoom.subscribeZoom((l) => seen.push(l));
    const events = ["=", "+", "=", "0", "-", "_", "-", "-"].map((k) => key(k));
    for (const e of events) window.dispatchEvent(e);
    expect(seen).toEqual([1.5, 1, 0.9, 0.8]);
    expect(events.every((e) => e.defaultPrevented)).toBe(true);
    expect(localStorage.getItem("corvel_zoom_v1")).toBe("0.8");
    expect(calls.map((c) => (c.args as { value: number }).value)).toEqual([1.25, 1.5, 1, 0.9, 0.8]);
  });

  it.each([
    ["Alt held", { ctrlKey: true, altKey: true }],
    ["no modifier", {}],
  ])("ignores the keys with %s", async (_name, mods) => {
    const { zoom } = await freshZoom(null, true);
    const e = key("=", mods);
    window.dispatchEvent(e);
    expect([zoom.getZoom(), e.defaultPrevented]).toEqual([1, false]);
  });

  it("in a browser sets no web-view zoom and installs no keys", async () => {
    const { zoom, calls } = await freshZoom(null, false);
    window.dispatchEvent(key("="));
    expect(zoom.getZoom()).toBe(1);
    zoom.setZoom(1.1);
    expect(calls).toEqual([]);
    expect(zoom.isZoomAvailable()).toBe(false);
  });
});
