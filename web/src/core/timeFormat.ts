// The user's 12/24-hour choice for every timestamp. Read once and kept, since a message list
// formats hundreds of times per render; a change through the setter (or from another window)
// drops the kept choice.
export const TIME_FORMAT_KEY = "corvel-time-format";
export type TimeFormat = "auto" | "12h" | "24h";

export function isTimeFormat(value: unknown): value is TimeFormat {
  return value === "auto" || value === "12h" || value === "24h";
}

/** The stored choice, read from storage now; "auto" when absent, unknown or unreadable. */
export function readTimeFormat(): TimeFormat {
  try {
    const v = localStorage.getItem(TIME_FORMAT_KEY);
    return v === "12h" || v === "24h" ? v : "auto";
  } catch {
    return "auto";
  }
}

let cached: TimeFormat | null = null;

if (typeof window !== "undefined") {
  window.addEventListener("storage", (e) => {
    if (e.key === TIME_FORMAT_KEY || e.key === null) cached = null;
  });
}

/** The choice timestamps use. */
export function getTimeFormat(): TimeFormat {
  cached ??= readTimeFormat();
  return cached;
}

export function setTimeFormat(format: TimeFormat): void {
  try {
    localStorage.setItem(TIME_FORMAT_KEY, format);
  } catch {
    // Not kept: this page still uses it until it reloads.
  }
  cached = format;
}

/** Forgets the kept choice, so the next read goes to storage. */
export function dropTimeFormatCache(): void {
  cached = null;
}
