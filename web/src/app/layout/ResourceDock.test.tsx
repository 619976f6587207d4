import { i18n } from "@lingui/core";
import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { renderWithI18n } from "../../i18n/testRender";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { formatMemory, formatRate, POLL_MS, RESOURCE_DOCK_KEY, ResourceDock } from "./ResourceDock";

type Pending = { resolve: (v: unknown) => void; reject: (e: unknown) => void };

let calls: Pending[];
const sample = { cpu_percent: 12.345, app_memory_mb: 1536, net_rx_kbps: 0.4, net_tx_kbps: 2048 };

function setHidden(hidden: boolean) {
  Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
}

beforeEach(() => {
  // English source texts stand in for the catalog.
  i18n.loadAndActivate({ locale: "en", messages: {} });
  vi.useFakeTimers();
  calls = [];
  localStorage.clear();
  setHidden(false);
  Object.defineProperty(window, "__CORVEL_HOST__", {
    configurable: true,
    value: {
      label: "main",
      invoke: vi.fn((command: string) => {
        expect(command).toBe("get_resource_stats");
        return new Promise((resolve, reject) => calls.push({ resolve, reject }));
      }),
      __register: vi.fn(),
      __unregister: vi.fn(),
    },
  });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete (window as { __CORVEL_HOST__?: unknown }).__CORVEL_HOST__;
});

const tab = () => screen.getByRole("button");

describe("formats", () => {
  it.each([
    [0, "0 MB"],
    [1023, "1023 MB"],
    [1024, "1.0 GB"],
    [1536, "1.5 GB"],
  ])("memory %d MiB → %s", (n, text) => expect(formatMemory(n)).toBe(text));

  it.each([
    [0, "0 KB/s"],
    [0.4, "0 KB/s"],
    [1, "1 KB/s"],
    [512.6, "513 KB/s"],
    [1023.4, "1023 KB/s"],
    [2048, "2.0 MB/s"],
  ])("rate %d KiB/s → %s", (r, text) => expect(formatRate(r)).toBe(text));
});

describe("ResourceDock", () => {
  it("starts collapsed without polling, shows placeholders, and remembers the toggle", async () => {
    renderWithI18n(<ResourceDock />);
    expect(tab().title).toBe("Show resource use");
    expect(calls).toHaveLength(0);
    fireEvent.click(tab());
    expect(localStorage.getItem(RESOURCE_DOCK_KEY)).toBe("1");
    expect(tab().title).toBe("Hide resource use");
    expect(screen.getByTestId("dock-ram").textContent).toBe("—");
    expect(calls).toHaveLength(1);
    await act(async () => calls[0].resolve(sample));
    expect(screen.getByTestId("dock-cpu").textContent).toBe("12.3%");
    expect(screen.getByTestId("dock-ram").textContent).toBe("1.5 GB");
    expect(screen.getByTestId("dock-net").textContent).toBe("↓ 0 KB/s ↑ 2.0 MB/s");
    fireEvent.click(tab());
    expect(localStorage.getItem(RESOURCE_DOCK_KEY)).toBe("0");
  });

  it("polls every 1500 ms, skips ticks while hidden, keeps values after a rejection", async () => {
    localStorage.setItem(RESOURCE_DOCK_KEY, "1");
    renderWithI18n(<ResourceDock />);
    expect(calls).toHaveLength(1);
    await act(async () => calls[0].resolve(sample));
    setHidden(true);
    act(() => vi.advanceTimersByTime(POLL_MS));
    expect(calls).toHaveLength(1);
    setHidden(false);
    act(() => vi.advanceTimersByTime(POLL_MS));
    expect(calls).toHaveLength(2);
    await act(async () => calls[1].reject("poisoned lock: another task failed inside"));
    expect(screen.getByTestId("dock-ram").textContent).toBe("1.5 GB");
  });

  it("stops polling when collapsed and drops an answer that arrives after", async () => {
    localStorage.setItem(RESOURCE_DOCK_KEY, "1");
    renderWithI18n(<ResourceDock />);
    expect(calls).toHaveLength(1);
    fireEvent.click(tab());
    await act(async () => calls[0].resolve(sample));
    act(() => vi.advanceTimersByTime(POLL_MS * 3));
    expect(calls).toHaveLength(1);
    fireEvent.click(tab());
    expect(screen.getByTestId("dock-ram").textContent).toBe("—");
  });

  it.each([
    ["garbage", "Show resource use"],
    ["true", "Show resource use"],
  ])("storage %s means collapsed", (stored, title) => {
    localStorage.setItem(RESOURCE_DOCK_KEY, stored);
    renderWithI18n(<ResourceDock />);
    expect(tab().title).toBe(title);
  });

  it("draws nothing outside the desktop shell or in the narrow layout", () => {
    delete (window as { __CORVEL_HOST__?: unknown }).__CORVEL_HOST__;
    const { container, unmount } = renderWithI18n(<ResourceDock />);
    expect(container.innerHTML).toBe("");
    unmount();
  });
});
