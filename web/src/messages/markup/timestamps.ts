// Time chips: the formats, the relative phrases and the one ticker every relative chip shares.
import { i18n } from "../../i18n";
import type { TimestampFormat } from "./rules";

const DATE_FORMATS: Record<Exclude<TimestampFormat, "R">, Intl.DateTimeFormatOptions> = {
  t: { timeStyle: "short" },
  T: { timeStyle: "medium" },
  d: { dateStyle: "short" },
  D: { dateStyle: "long" },
  f: { dateStyle: "long", timeStyle: "short" },
  F: { dateStyle: "full", timeStyle: "short" },
};

const locale = () => i18n.locale || "en";

/** The date of a timestamp's seconds, or null when no valid date has them (Intl would throw). */
export function timestampDate(seconds: number): Date | null {
  const d = new Date(seconds * 1000);
  return Number.isFinite(d.getTime()) ? d : null;
}

const UNITS: [Intl.RelativeTimeFormatUnit, number, number][] = [
  // unit, seconds per unit, the limit its rounded value must stay below
  ["second", 1, 60],
  ["minute", 60, 60],
  ["hour", 3600, 24],
  ["day", 86400, 30],
  ["month", 2592000, 12],
  ["year", 31536000, Infinity],
];

export function formatRelative(date: Date, now: number): string {
  const diff = (date.getTime() - now) / 1000;
  const rtf = new Intl.RelativeTimeFormat(locale(), { numeric: "auto" });
  for (const [unit, size, limit] of UNITS) {
    const v = Math.round(diff / size);
    if (Math.abs(v) < limit) return rtf.format(v, unit);
  }
  return date.toLocaleDateString(locale());
}

export function formatTimestamp(seconds: number, format: TimestampFormat, now: number = Date.now()): string {
  const date = timestampDate(seconds);
  if (!date) return "Invalid Date";
  if (format === "R") return formatRelative(date, now);
  return new Intl.DateTimeFormat(locale(), DATE_FORMATS[format]).format(date);
}

/** The full local date-time: a chip's tooltip and the plain-text form. */
export function fullDateTime(seconds: number): string {
  const date = timestampDate(seconds);
  return date ? new Intl.DateTimeFormat(locale(), { dateStyle: "full", timeStyle: "medium" }).format(date) : "Invalid Date";
}

export const TICK_MS = 5_000;
const SLOW_MS = 60_000;
const NEAR_MS = 2 * 60_000;
const LIVE_MS = 7 * 86_400_000;

/** How often a relative time needs redrawing, or null when it no longer changes often enough. */
export function refreshInterval(time: number, now: number): number | null {
  const d = Math.abs(time - now);
  if (d > LIVE_MS) return null;
  return d <= NEAR_MS ? TICK_MS : SLOW_MS;
}

type Listener = (now: number) => void;
const listeners = /* @__PURE__ */ new Set<Listener>();
let timer: ReturnType<typeof setInterval> | null = null;

/** One interval for every relative chip on the page; it stops when the last one leaves. */
export function subscribeTicker(fn: Listener): () => void {
  listeners.add(fn);
  if (!timer) timer = setInterval(() => listeners.forEach((l) => l(Date.now())), TICK_MS);
  return () => {
    listeners.delete(fn);
    if (listeners.size === 0 && timer) {
      clearInterval(timer);
      timer = null;
    }
  };
}

export function tickerListenerCount(): number {
  return listeners.size;
}
