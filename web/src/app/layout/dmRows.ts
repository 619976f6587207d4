// How a conversation row reads: the age of its last message, the preview, the badge.
const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

/** "now", "{n}m", "{n}h", "{n}d" under a week, else "Jan 5". */
export function messageAge(at: Date, now: Date = new Date()): string {
  const ms = now.getTime() - at.getTime();
  if (!Number.isFinite(ms)) return "";
  const minutes = Math.floor(ms / 60_000);
  if (minutes < 1) return "now";
  if (minutes < 60) return `${minutes}m`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h`;
  const days = Math.floor(hours / 24);
  if (days < 7) return `${days}d`;
  return `${MONTHS[at.getMonth()]} ${at.getDate()}`;
}

export function dmBadge(count: number): string | null {
  return count > 0 ? (count > 9 ? "9+" : String(count)) : null;
}

/** The conversation route: by username when known, else by id, as one path segment. */
export function conversationRoute(c: { userId: string; user?: { username?: string | null } | null }, messageId?: string): string {
  const base = `/dm/${encodeURIComponent(c.user?.username || c.userId)}`;
  return messageId ? `${base}?msg=${encodeURIComponent(messageId)}` : base;
}

/** Where the sidebar shows (the screen may still hide it with the rail). */
export function sidebarRoute(pathname: string): boolean {
  return pathname === "/dashboard" || pathname.startsWith("/dm/") || pathname === "/servers/discover" || pathname.startsWith("/invite/");
}

/** The bottom bar of a narrow window: not in a conversation, in settings or in a channel. */
export function bottomNavRoute(pathname: string): boolean {
  if (pathname.startsWith("/dm/") || pathname === "/settings" || pathname.startsWith("/settings/")) return false;
  return !/^\/servers\/[^/]+\/channels\//.test(pathname);
}

export const PAGE_SIZE = 20;
export const LOAD_MORE_WITHIN_PX = 200;

export function nearEnd(el: { scrollTop: number; scrollHeight: number; clientHeight: number }): boolean {
  return el.scrollHeight - el.scrollTop - el.clientHeight <= LOAD_MORE_WITHIN_PX;
}
