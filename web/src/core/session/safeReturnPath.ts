// Return paths from queries and navigation state must stay on this origin.
const SENTINEL = "https://return-path.invalid";

/** The path, query and fragment of a same-origin path, or null. */
export function safeReturnPath(text: string | null | undefined): string | null {
  if (!text || !text.startsWith("/") || text.startsWith("//")) return null;
  // eslint-disable-next-line no-control-regex
  if (/[\s\\\u0000-\u001f\u007f]/.test(text)) return null;
  try {
    const u = new URL(text, SENTINEL);
    if (u.protocol !== "https:" || u.origin !== SENTINEL) return null;
    return u.pathname + u.search + u.hash;
  } catch {
    return null;
  }
}
