// Addresses taken from message data: only http(s) ever reaches an element. Relative paths
// are the platform's own files, on the backend this page talks to.
import { API_BACKEND } from "../../core/api/backends";

export function safeHttpUrl(raw: unknown): string | null {
  if (typeof raw !== "string" || !raw.trim()) return null;
  let u: URL;
  try {
    u = new URL(raw.trim(), raw.trim().startsWith("/") && !raw.trim().startsWith("//") ? API_BACKEND : undefined);
  } catch {
    return null;
  }
  return u.protocol === "http:" || u.protocol === "https:" ? u.href : null;
}

/** The first usable address of the candidates, in order, without repeats. */
export function candidateUrls(...raw: unknown[]): string[] {
  const out: string[] = [];
  for (const r of raw) {
    const u = safeHttpUrl(r);
    if (u && !out.includes(u)) out.push(u);
  }
  return out;
}

/** True when `host` is one of the patterns ("*.x" takes x and its subdomains). */
export function hostMatches(host: string, patterns: readonly string[]): boolean {
  const h = host.toLowerCase().replace(/\.$/, "");
  return patterns.some((p) => (p.startsWith("*.") ? h === p.slice(2) || h.endsWith(p.slice(1)) : h === p));
}

export function hostWithoutWww(url: string): string {
  try {
    return new URL(url).hostname.replace(/^www\./, "");
  } catch {
    return "";
  }
}
