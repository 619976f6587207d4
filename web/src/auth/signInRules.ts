// The sign-in forms' rules that need no screen: field filters, the code and e-mail checks,
// the registration's order of checks, and where a finished sign-in goes.
import { safeReturnPath } from "../core/session/safeReturnPath";

/** Lower case, white space runs as "_", and nothing but a-z, 0-9, "_" and "-". */
export function normalizeUsername(text: string): string {
  return text
    .toLowerCase()
    .replace(/\s+/g, "_")
    .replace(/[^a-z0-9_-]/g, "");
}

export type CodeMode = "authenticator" | "backup";

/** What the code field keeps of the typed text. */
export function filterCode(mode: CodeMode, text: string): string {
  if (mode === "authenticator") return text.replace(/\D/g, "").slice(0, 6);
  return text
    .toUpperCase()
    .replace(/[^0-9A-F-]/g, "")
    .slice(0, 17);
}

/** Six digits, or a backup code: 8 hex digits, an optional "-", 8 hex digits. */
export function isValidCode(text: string): boolean {
  const code = text.trim();
  return /^\d{6}$/.test(code) || /^[0-9A-Fa-f]{8}-?[0-9A-Fa-f]{8}$/.test(code);
}

/**
 * Where a finished sign-in goes: `return_to` when it is a safe local path, else a
 * navigation-state `returnUrl` that is a local path, else "/".
 */
export function returnTarget(search: string, state: unknown): string {
  const fromQuery = safeReturnPath(new URLSearchParams(search).get("return_to"));
  if (fromQuery) return fromQuery;
  const url = state && typeof state === "object" ? (state as { returnUrl?: unknown }).returnUrl : undefined;
  if (typeof url === "string" && url.startsWith("/") && !url.startsWith("//") && !url.startsWith("/\\")) return url;
  return "/";
}

/** The missing count for the password hint: null while empty, 0 once long enough. */
export function passwordShortfall(password: string): number | null {
  if (password === "") return null;
  return Math.max(0, 8 - password.length);
}

export const ADDRESS = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export type EmailVerdict =
  | { ok: true }
  | { ok: false; reason: "empty" | "plus" | "format" }
  | { ok: false; reason: "refused"; message: string };

export type EmailAnswer = { valid?: unknown; message?: unknown } | null | undefined;

/**
 * The registration's e-mail check. The server's verdict is asked once per lower-cased
 * address for the checker's life; a failed request lets the address through and is asked
 * again next time.
 */
export function createEmailCheck(ask: (email: string) => Promise<EmailAnswer>): (email: string) => Promise<EmailVerdict> {
  const cache = new Map<string, EmailVerdict>();
  return async (email) => {
    const text = email.trim();
    if (!text) return { ok: false, reason: "empty" };
    const at = text.indexOf("@");
    if (at > 0 && text.slice(0, at).includes("+")) return { ok: false, reason: "plus" };
    if (!ADDRESS.test(text)) return { ok: false, reason: "format" };
    const key = text.toLowerCase();
    const known = cache.get(key);
    if (known) return known;
    let answer: EmailAnswer;
    try {
      answer = await ask(text);
    } catch {
      return { ok: true };
    }
    const verdict: EmailVerdict =
      answer && answer.valid === false
        ? { ok: false, reason: "refused", message: typeof answer.message === "string" ? answer.message : "" }
        : { ok: true };
    cache.set(key, verdict);
    return verdict;
  };
}

export type RegistrationFields = {
  usernameTaken: boolean;
  password: string;
  birthYear: string;
  termsAccepted: boolean;
  email: string;
  captchaRequired: boolean;
  captchaToken: string;
};

export type RegistrationProblem =
  | { problem: "username" | "password" | "birthYear" | "terms" | "captcha" }
  | { problem: "email"; verdict: Exclude<EmailVerdict, { ok: true }> };

export function birthYearValid(text: string, now: Date = new Date()): boolean {
  if (!/^\d{4}$/.test(text)) return false;
  const year = Number(text);
  return year >= 1900 && year <= now.getFullYear();
}

/** The first failing check of a registration, in the form's order, or null. */
export async function registrationProblem(
  f: RegistrationFields,
  checkEmail: (email: string) => Promise<EmailVerdict>,
  now: Date = new Date(),
): Promise<RegistrationProblem | null> {
  if (f.usernameTaken) return { problem: "username" };
  if (f.password.length < 8) return { problem: "password" };
  if (!birthYearValid(f.birthYear, now)) return { problem: "birthYear" };
  if (!f.termsAccepted) return { problem: "terms" };
  const verdict = await checkEmail(f.email);
  if (!verdict.ok) return { problem: "email", verdict };
  if (f.captchaRequired && !f.captchaToken) return { problem: "captcha" };
  return null;
}

export type CodeFailure = { kind: "tooMany" } | { kind: "invalid" } | { kind: "expired" } | { kind: "other"; message: string };

/** How a rejected second-factor code is explained: by the error's code, then its message. */
export function codeFailure(err: unknown): CodeFailure {
  const code = err && typeof err === "object" ? (err as { code?: unknown }).code : undefined;
  const message = err instanceof Error ? err.message : "";
  if (code === "ACCOUNT_LOCKED" || code === "RATE_LIMIT_EXCEEDED") return { kind: "tooMany" };
  if (message.includes("Invalid") || message.includes("invalid")) return { kind: "invalid" };
  if (message.includes("expired")) return { kind: "expired" };
  return { kind: "other", message };
}
