// The display-free rules of the password, two-factor, session and deletion tabs.

export type PasswordRule = "length" | "lowercase" | "uppercase" | "digit";

const RULE_TESTS: [PasswordRule, (p: string) => boolean][] = [
  ["length", (p) => p.length >= 8],
  ["lowercase", (p) => /[a-z]/.test(p)],
  ["uppercase", (p) => /[A-Z]/.test(p)],
  ["digit", (p) => /[0-9]/.test(p)],
];

/** Each rule with whether the new password meets it, in the order the list shows them. */
export function passwordRules(password: string): { rule: PasswordRule; met: boolean }[] {
  return RULE_TESTS.map(([rule, test]) => ({ rule, met: test(password) }));
}

export type PasswordProblem = "currentRequired" | PasswordRule | "mismatch" | "sameAsCurrent";

export type PasswordForm = { currentPassword: string; newPassword: string; confirmPassword: string };

/** The first failed check of the form, in the order they are reported, or null. */
export function passwordProblem(f: PasswordForm): PasswordProblem | null {
  if (!f.currentPassword) return "currentRequired";
  const unmet = passwordRules(f.newPassword).find((r) => !r.met);
  if (unmet) return unmet.rule;
  if (f.newPassword !== f.confirmPassword) return "mismatch";
  if (f.newPassword === f.currentPassword) return "sameAsCurrent";
  return null;
}

export const RECOVERY_FILE_NAME = "corvel-recovery-codes.txt";

/** The saved recovery file, one line each, every line ending in a line break. */
export function recoveryFileText(codes: readonly string[], generatedAt: Date): string {
  const lines = ["Corvel two-factor recovery codes", "Keep these somewhere safe. Each code works once.", `Generated: ${generatedAt.toISOString()}`, ...codes];
  return lines.map((l) => `${l}\n`).join("");
}

export const LOW_RECOVERY_CODES = 2;

/** The two-factor status answer: `enabled`, else `totpEnabled`; a count only when it is a number. */
export function readTotpStatus(answer: unknown): { enabled: boolean; remaining: number | null } {
  const a = (answer && typeof answer === "object" ? answer : {}) as Record<string, unknown>;
  const enabled = typeof a.enabled === "boolean" ? a.enabled : typeof a.totpEnabled === "boolean" ? a.totpEnabled : false;
  const remaining = typeof a.recoveryCodesRemaining === "number" && Number.isFinite(a.recoveryCodesRemaining) ? a.recoveryCodesRemaining : null;
  return { enabled, remaining };
}

/** The recovery codes of an answer, when it carries a list of texts. */
export function recoveryCodesOf(answer: unknown): string[] | null {
  const codes = (answer as { recoveryCodes?: unknown } | null)?.recoveryCodes;
  return Array.isArray(codes) && codes.length > 0 && codes.every((c) => typeof c === "string") ? codes : null;
}

// Sessions

export type RawSession = {
  sessionId?: unknown;
  userAgent?: unknown;
  ipAddress?: unknown;
  country?: unknown;
  createdAt?: unknown;
  lastActiveAt?: unknown;
};

export type SessionLocation = { kind: "unknown" } | { kind: "tor" } | { kind: "region"; code: string };

export type SessionEntry = {
  id: string;
  isCurrent: boolean;
  browser: string;
  os: string;
  location: SessionLocation;
  ip: string | null;
  createdAt: string;
  updatedAt: string;
};

const BROWSERS = ["Chrome", "Firefox", "Safari", "Edge"];
const SYSTEMS: [string, string][] = [
  ["Windows", "Windows"],
  ["Mac", "macOS"],
  ["Linux", "Linux"],
  ["Android", "Android"],
  ["iOS", "iOS"],
];

const text = (v: unknown) => (typeof v === "string" ? v : "");

export function sessionLocation(country: unknown): SessionLocation {
  const code = text(country).trim().toUpperCase();
  if (!code) return { kind: "unknown" };
  if (code === "T1") return { kind: "tor" };
  return { kind: "region", code };
}

/** The region's name in the language, or the code itself when the language has none. */
export function regionName(code: string, locale: string): string {
  try {
    return new Intl.DisplayNames([locale || "en"], { type: "region", fallback: "code" }).of(code) ?? code;
  } catch {
    return code;
  }
}

export function mapSession(raw: RawSession, currentId: string | null): SessionEntry {
  const ua = text(raw.userAgent) || "Unknown";
  const id = text(raw.sessionId);
  return {
    id,
    isCurrent: currentId !== null && id === currentId,
    browser: BROWSERS.find((b) => ua.includes(b)) ?? ua,
    os: SYSTEMS.find(([needle]) => ua.includes(needle))?.[1] ?? ua,
    location: sessionLocation(raw.country),
    ip: text(raw.ipAddress) || null,
    createdAt: text(raw.createdAt),
    updatedAt: text(raw.lastActiveAt),
  };
}

export const SESSIONS_PAGE_SIZE = 10;

export type SessionPage = { sessions: SessionEntry[]; total: number; page: number; pageCount: number; from: number; to: number };

const timeOf = (iso: string) => {
  const t = Date.parse(iso);
  return Number.isNaN(t) ? -Infinity : t;
};

/** The list as the tab shows it: the current session first, then newest first, one page of it. */
export function sessionPage(list: unknown, currentId: string | null, page: number): SessionPage {
  const raw = Array.isArray(list) ? (list as RawSession[]) : [];
  const all = raw.map((s) => mapSession(s ?? {}, currentId));
  all.sort((a, b) => Number(b.isCurrent) - Number(a.isCurrent) || timeOf(b.createdAt) - timeOf(a.createdAt));
  const total = all.length;
  const pageCount = Math.max(1, Math.ceil(total / SESSIONS_PAGE_SIZE));
  const start = (page - 1) * SESSIONS_PAGE_SIZE;
  const sessions = all.slice(start, start + SESSIONS_PAGE_SIZE);
  return { sessions, total, page, pageCount, from: total === 0 ? 0 : start + 1, to: start + sessions.length };
}

export type SessionAge = { kind: "now" } | { kind: "hours"; value: number } | { kind: "days"; value: number } | { kind: "date"; at: Date } | { kind: "unknown" };

const HOUR = 3_600_000;

export function sessionAge(createdAt: string, now: number): SessionAge {
  const at = Date.parse(createdAt);
  if (Number.isNaN(at)) return { kind: "unknown" };
  const diff = now - at;
  if (diff < HOUR) return { kind: "now" };
  if (diff < 24 * HOUR) return { kind: "hours", value: Math.floor(diff / HOUR) };
  if (diff < 7 * 24 * HOUR) return { kind: "days", value: Math.floor(diff / (24 * HOUR)) };
  return { kind: "date", at: new Date(at) };
}

/** The age in words: relative hours and days through the language's own forms, else the date. */
export function sessionAgeText(age: SessionAge, locale: string, activeNow: string): string {
  const lang = locale || "en";
  switch (age.kind) {
    case "now":
      return activeNow;
    case "hours":
      return new Intl.RelativeTimeFormat(lang, { numeric: "auto" }).format(-age.value, "hour");
    case "days":
      return new Intl.RelativeTimeFormat(lang, { numeric: "auto" }).format(-age.value, "day");
    case "date":
      return new Intl.DateTimeFormat(lang, { dateStyle: "medium" }).format(age.at);
    default:
      return "";
  }
}

// Account deletion

export const CONFIRM_PHRASE = "DELETE";
export const REASON_LIMIT = 2000;

export const phraseMatches = (typed: string) => typed.trim().toUpperCase() === CONFIRM_PHRASE;

export type OwnedServer = { id: string; name: string; icon: string | null };

/** The servers an `OWNS_SERVERS` refusal lists, or null for any other failure. */
export function ownedServersOf(error: unknown): OwnedServer[] | null {
  const e = error as { code?: unknown; servers?: unknown } | null;
  if (!e || e.code !== "OWNS_SERVERS" || !Array.isArray(e.servers)) return null;
  return e.servers
    .filter((s): s is Record<string, unknown> => !!s && typeof s === "object")
    .map((s, i) => ({ id: text(s.id) || String(i), name: text(s.name), icon: text(s.icon) || text(s.iconUrl) || null }));
}
