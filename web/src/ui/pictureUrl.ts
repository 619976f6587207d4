// The address of a person's or server's picture as the platform gives it.
import { API_BACKEND } from "../core/api/backends";

/** Only http(s) pictures; a relative path is the platform's own file. */
export function pictureUrl(raw: unknown): string | null {
  if (typeof raw !== "string" || !raw.trim()) return null;
  const text = raw.trim();
  try {
    const u = new URL(text, text.startsWith("/") && !text.startsWith("//") ? API_BACKEND : undefined);
    return u.protocol === "http:" || u.protocol === "https:" ? u.href : null;
  } catch {
    return null;
  }
}
