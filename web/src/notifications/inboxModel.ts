// Where an inbox entry leads and how its age reads.
import type { InboxEntry } from "./inboxState";

export type AgeBucket = "today" | "yesterday" | "week";

const FRIEND_TYPES = new Set(["friend_request", "friend_accepted"]);
const seg = encodeURIComponent;
// A dot segment would climb out of the route rather than name something.
const usable = (id: string | null | undefined): id is string => !!id && id !== "." && id !== "..";

/** The route an entry opens, or null when it names no place. */
export function entryRoute(e: InboxEntry): string | null {
  if (FRIEND_TYPES.has(e.type)) return "/dashboard?view=friends";
  if (!usable(e.serverId) || !usable(e.channelId)) return null;
  let to = `/servers/${seg(e.serverId)}/channels/${seg(e.channelId)}`;
  if (usable(e.threadId)) to += `/threads/${seg(e.threadId)}`;
  if (e.messageId) to += `?msg=${seg(e.messageId)}`;
  return to;
}

const dayStart = (d: Date) => new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();

export function ageBucket(createdAt: string, now: Date): AgeBucket {
  const at = new Date(createdAt);
  if (Number.isNaN(at.getTime())) return "week";
  const today = dayStart(now);
  const day = dayStart(at);
  if (day === today) return "today";
  const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1).getTime();
  return day === yesterday ? "yesterday" : "week";
}

/** Hour and minute for today's entries, the short weekday otherwise, nothing for a bad date. */
export function timeLabel(createdAt: string, now = new Date()): string {
  const at = new Date(createdAt);
  if (Number.isNaN(at.getTime())) return "";
  if (dayStart(at) === dayStart(now)) return at.toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit" });
  return at.toLocaleDateString(undefined, { weekday: "short" });
}
