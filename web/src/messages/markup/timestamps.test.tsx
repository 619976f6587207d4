import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { act, cleanup } from "@testing-library/react";
import { initI18n } from "../../i18n";
import { renderWithI18n } from "../../i18n/testRender";
import { TimestampChip } from "./chips";
import { formatTimestamp, refreshInterval, tickerListenerCount, TICK_MS } from "./timestamps";

const NOW = Date.UTC(2026, 5, 15, 12, 0, 0);
const S = NOW / 1000;

beforeAll(() => initI18n());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("time formats", () => {
  it.each<[string, Intl.DateTimeFormatOptions]>([
    ["t", { timeStyle: "short" }],
    ["T", { timeStyle: "medium" }],
    ["d", { dateStyle: "short" }],
    ["D", { dateStyle: "long" }],
    ["f", { dateStyle: "long", timeStyle: "short" }],
    ["F", { dateStyle: "full", timeStyle: "short" }],
  ])("%s", (format, options) => {
    expect(formatTimestamp(S, format as "t", NOW)).toBe(new Intl.DateTimeFormat("en", options).format(new Date(NOW)));
  });

  it.each<[number, string]>([
    [0, "now"],
    [-30, "30 seconds ago"],
    [59, "in 59 seconds"],
    [60, "in 1 minute"],
    [-89, "1 minute ago"],
    [5 * 60, "in 5 minutes"],
    [59 * 60 + 29, "in 59 minutes"],
    [59 * 60 + 31, "in 1 hour"],
    [23 * 3600, "in 23 hours"],
    [-24 * 3600, "yesterday"],
    [29 * 86400, "in 29 days"],
    [30 * 86400, "next month"],
    [-11 * 2592000, "11 months ago"],
    [12 * 2592000, "next year"],
    [-5 * 31536000, "5 years ago"],
  ])("R at %d s reads %j", (delta, text) => {
    expect(formatTimestamp(S + delta, "R", NOW)).toBe(text);
  });

  it.each([99999999999999, -99999999999999, 8.64e12 + 1])("%d s is an Invalid Date in every format", (seconds) => {
    for (const f of ["t", "T", "d", "D", "f", "F", "R"] as const) expect(formatTimestamp(seconds, f, NOW)).toBe("Invalid Date");
  });

  it.each<[number, number | null]>([
    [0, 5000],
    [120_000, 5000],
    [120_001, 60_000],
    [7 * 86_400_000, 60_000],
    [7 * 86_400_000 + 1, null],
  ])("a time %d ms away refreshes every %s ms", (d, every) => {
    expect(refreshInterval(NOW + d, NOW)).toBe(every);
    expect(refreshInterval(NOW - d, NOW)).toBe(every);
  });
});

describe("relative chips", () => {
  it("redraw from one shared ticker: every 5 s near now, every minute further away", () => {
    vi.useFakeTimers({ now: NOW });
    const { container } = renderWithI18n(
      <>
        <TimestampChip seconds={S + 10} format="R" />
        <TimestampChip seconds={S + 3600} format="R" />
        <TimestampChip seconds={S - 30 * 86400} format="R" />
        <TimestampChip seconds={S} format="F" />
      </>,
    );
    const texts = () => [...container.querySelectorAll("time")].map((t) => t.textContent);
    expect(texts().slice(0, 2)).toEqual(["in 10 seconds", "in 1 hour"]);
    // The far one and the fixed one do not listen.
    expect(tickerListenerCount()).toBe(2);
    act(() => void vi.advanceTimersByTime(TICK_MS));
    expect(texts()[0]).toBe("in 5 seconds");
    act(() => void vi.advanceTimersByTime(TICK_MS * 2));
    expect(texts()[0]).toBe("5 seconds ago");
    expect(texts()[1]).toBe("in 1 hour");
    act(() => void vi.advanceTimersByTime(30 * 60_000));
    expect(texts()[1]).toBe("in 30 minutes");
    cleanup();
    expect(tickerListenerCount()).toBe(0);
  });

  it("shows Invalid Date and the full date-time as tooltip", () => {
    const { container } = renderWithI18n(<TimestampChip seconds={99999999999999} format="R" />);
    const t = container.querySelector("time")!;
    expect(t.textContent).toBe("Invalid Date");
    expect(t.getAttribute("title")).toBe("Invalid Date");
  });
});
