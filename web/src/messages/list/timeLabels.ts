// Day separators, message times and full timestamps. Day and month names are always in
// English form; the hour cycle follows the user's 12/24-hour setting.
import { t } from "@lingui/core/macro";
import { getTimeFormat, type TimeFormat } from "../../core/timeFormat";
import { i18n } from "../../i18n";

export { TIME_FORMAT_KEY, readTimeFormat, type TimeFormat } from "../../core/timeFormat";

type When = Date | string | number;

function toDate(when: When): Date | null {
  const d = when instanceof Date ? when : new Date(when);
  return Number.isFinite(d.getTime()) ? d : null;
}

// Intl formatters are costly to build and a list formats hundreds of times per render.
const formatters = new Map<string, Intl.DateTimeFormat>();
function formatter(locale: string | undefined, opts: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const key = `${locale ?? ""}|${JSON.stringify(opts)}`;
  let f = formatters.get(key);
  if (!f) {
    f = new Intl.DateTimeFormat(locale, opts);
    formatters.set(key, f);
  }
  return f;
}

function timeFormatter(format: TimeFormat): Intl.DateTimeFormat {
  if (format === "12h") return formatter("en-US", { hour: "numeric", minute: "2-digit", hour12: true });
  if (format === "24h") return formatter("en-GB", { hour: "2-digit", minute: "2-digit", hourCycle: "h23" });
  return formatter(i18n.locale || undefined, { hour: "numeric", minute: "2-digit" });
}

/** A message's time of day, e.g. "3:04 PM" or "15:04". */
export function formatMessageTime(when: When, format: TimeFormat = getTimeFormat()): string {
  const d = toDate(when);
  return d ? timeFormatter(format).format(d) : "";
}

/** The time in a following row's gutter: the same time without the AM/PM marker. */
export function formatGutterTime(when: When, format: TimeFormat = getTimeFormat()): string {
  const d = toDate(when);
  if (!d) return "";
  const parts = timeFormatter(format).formatToParts(d);
  const i = parts.findIndex((p) => p.type === "dayPeriod");
  if (i < 0) return parts.map((p) => p.value).join("");
  return parts
    .filter((_, j) => j !== i)
    .map((p) => p.value)
    .join("")
    .trim();
}

/** "YYYY-MM-DD" of the local calendar day. */
export function localDayKey(d: Date): string {
  const m = String(d.getMonth() + 1).padStart(2, "0");
  const day = String(d.getDate()).padStart(2, "0");
  return `${d.getFullYear()}-${m}-${day}`;
}

function dayOffset(d: Date, now: Date): number {
  const a = new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
  const b = new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime();
  return Math.round((b - a) / 86_400_000);
}

/** A day separator: "Today", "Yesterday" or "Monday, Jan 5". */
export function formatDateLabel(when: When, now: Date = new Date()): string {
  const d = toDate(when);
  if (!d) return "";
  const off = dayOffset(d, now);
  if (off === 0) return t`Today`;
  if (off === 1) return t`Yesterday`;
  return formatter("en-US", { weekday: "long", month: "short", day: "numeric" }).format(d);
}

/** A time's full form for tooltips: "Today at 3:04 PM", "Jan 5 at 3:04 PM", "Jan 5, 2025 at 3:04 PM". */
export function formatFullTimestamp(when: When, format: TimeFormat = getTimeFormat(), now: Date = new Date()): string {
  const d = toDate(when);
  if (!d) return "";
  const time = formatMessageTime(d, format);
  const off = dayOffset(d, now);
  let day: string;
  if (off === 0) day = t`Today`;
  else if (off === 1) day = t`Yesterday`;
  else if (d.getFullYear() === now.getFullYear()) day = formatter("en-US", { month: "short", day: "numeric" }).format(d);
  else day = formatter("en-US", { month: "short", day: "numeric", year: "numeric" }).format(d);
  return t`${day} at ${time}`;
}

/** The separator text for a "YYYY-MM-DD" day key. */
export function formatDayLabel(dayKey: string, now: Date = new Date()): string {
  const [y, m, d] = dayKey.split("-").map(Number);
  return formatDateLabel(new Date(y, m - 1, d), now);
}
