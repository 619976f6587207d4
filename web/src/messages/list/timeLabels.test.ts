import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { dropTimeFormatCache, setTimeFormat } from "../../core/timeFormat";
import { initI18n } from "../../i18n";
import { formatDateLabel, formatDayLabel, formatFullTimestamp, formatGutterTime, formatMessageTime, readTimeFormat, TIME_FORMAT_KEY, type TimeFormat } from "./timeLabels";

const now = new Date(2026, 11, 16, 18, 0);
const afternoon = (y: number, mo: number, d: number) => new Date(y, mo, d, 15, 4);

beforeAll(() => initI18n());
afterEach(() => {
  localStorage.removeItem(TIME_FORMAT_KEY);
  dropTimeFormatCache();
});

describe("day separators", () => {
  it.each([
    ["today", afternoon(2026, 11, 16), "Today"],
    ["yesterday", new Date(2026, 11, 15, 0, 0), "Yesterday"],
    ["earlier: long weekday, short month and day", afternoon(2026, 0, 5), "Monday, Jan 5"],
    ["another year", afternoon(2025, 11, 31), "Wednesday, Dec 31"],
  ])("%s", (_n, when, expected) => {
    expect(formatDateLabel(when, now)).toBe(expected);
  });

  it("reads a day key as a local day", () => {
    expect(formatDayLabel("2026-12-16", now)).toBe("Today");
    expect(formatDayLabel("2026-01-05", now)).toBe("Monday, Jan 5");
  });
});

describe("times per corvel-time-format", () => {
  it.each<[string | null, TimeFormat]>([
    ["12h", "12h"],
    ["24h", "24h"],
    ["auto", "auto"],
    [null, "auto"],
    ["weird", "auto"],
  ])("stored %s reads as %s", (stored, expected) => {
    if (stored !== null) localStorage.setItem(TIME_FORMAT_KEY, stored);
    expect(readTimeFormat()).toBe(expected);
  });

  const clean = (s: string) => s.replace(/\s/g, " ");
  it.each<[TimeFormat, Date, string, string]>([
    // format, time, message time, gutter time (no AM/PM)
    ["12h", afternoon(2026, 11, 16), "3:04 PM", "3:04"],
    ["12h", new Date(2026, 11, 16, 0, 30), "12:30 AM", "12:30"],
    ["24h", afternoon(2026, 11, 16), "15:04", "15:04"],
    ["24h", new Date(2026, 11, 16, 7, 5), "07:05", "07:05"],
  ])("%s: %s", (format, when, time, gutter) => {
    expect(clean(formatMessageTime(when, format))).toBe(time);
    expect(clean(formatGutterTime(when, format))).toBe(gutter);
  });

  it("follows the stored setting when none is given, and a change from then on", () => {
    const when = afternoon(2026, 11, 16);
    localStorage.setItem(TIME_FORMAT_KEY, "24h");
    expect(formatMessageTime(when)).toBe("15:04");
    setTimeFormat("12h");
    expect(localStorage.getItem(TIME_FORMAT_KEY)).toBe("12h");
    expect(clean(formatMessageTime(when))).toBe("3:04 PM");
  });

  it("another window's change reaches the kept choice", () => {
    const when = afternoon(2026, 11, 16);
    setTimeFormat("24h");
    expect(formatMessageTime(when)).toBe("15:04");
    localStorage.setItem(TIME_FORMAT_KEY, "12h");
    window.dispatchEvent(new StorageEvent("storage", { key: TIME_FORMAT_KEY }));
    expect(clean(formatMessageTime(when))).toBe("3:04 PM");
  });

  it.each([
    ["today", afternoon(2026, 11, 16), "Today at 3:04 PM"],
    ["yesterday", afternoon(2026, 11, 15), "Yesterday at 3:04 PM"],
    ["this year", afternoon(2026, 0, 5), "Jan 5 at 3:04 PM"],
    ["another year", afternoon(2025, 0, 5), "Jan 5, 2025 at 3:04 PM"],
  ])("full timestamp, %s", (_n, when, expected) => {
    expect(clean(formatFullTimestamp(when, "12h", now))).toBe(expected);
  });

  it("full timestamp in 24-hour form, and nothing for an unreadable time", () => {
    expect(formatFullTimestamp(afternoon(2025, 0, 5), "24h", now)).toBe("Jan 5, 2025 at 15:04");
    expect(formatFullTimestamp("not a time", "24h", now)).toBe("");
    expect(formatMessageTime("not a time", "24h")).toBe("");
  });
});
