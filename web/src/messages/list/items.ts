// The list's items from a conversation's window: sentinels, day separators, the unread
// divider and groups of consecutive messages by one author.
import { messageKind, type Message } from "../store/types";
import { localDayKey } from "./timeLabels";
import type { ListItem, MessageGroupData } from "./types";

export const GROUP_WINDOW_S = 420;
export const LARGE_GAP_S = 480;

// Parsing a few hundred ISO times on every change adds up; the cache is bounded.
export const TIME_CACHE_MAX = 2000;
export const TIME_CACHE_DROP = 500;
const timeCache = new Map<string, number>();

/** The message's time in ms, or NaN when it has none that parses. */
export function messageTime(m: Pick<Message, "createdAt" | "timestamp">): number {
  const raw = m.createdAt ?? m.timestamp;
  if (!raw) return NaN;
  const hit = timeCache.get(raw);
  if (hit !== undefined) return hit;
  if (timeCache.size >= TIME_CACHE_MAX) {
    let n = 0;
    for (const k of timeCache.keys()) {
      if (n++ >= TIME_CACHE_DROP) break;
      timeCache.delete(k);
    }
  }
  const t = Date.parse(raw);
  timeCache.set(raw, t);
  return t;
}

export const timeCacheSize = (): number => timeCache.size;
export const timeCacheHas = (raw: string): boolean => timeCache.has(raw);

export const isForwarded = (m: Message): boolean => m.messageType === "forwarded" || !!m.forwardedFrom;

/** Drawn as a single line (system lines and call records) rather than under an author. */
export function isSystemMessage(m: Message): boolean {
  if (isForwarded(m)) return false;
  const kind = messageKind(m);
  return kind !== 0 && kind !== 19;
}

const isReply = (m: Message): boolean => !!m.replyToId || m.messageType === 19;

export type EntryMarker = { lastReadMessageId: string | null; count: number };

/** The id of the first unread message in the window, or null. */
export function firstUnreadId(messages: readonly Message[], marker: EntryMarker | null | undefined): string | null {
  if (!marker || !(marker.count > 0) || messages.length === 0) return null;
  if (marker.lastReadMessageId) {
    const i = messages.findIndex((m) => m.id === marker.lastReadMessageId);
    if (i >= 0) return messages[i + 1]?.id ?? null;
  }
  return messages[Math.max(0, messages.length - marker.count)].id;
}

// A group keeps its object while nothing it draws changed, so memoised groups skip rendering.
const MESSAGE_FIELDS = ["id", "content", "isEdited", "_optimistic", "_status", "updatedAt", "reactions", "embeds", "attachments", "threadInfo"] as const satisfies readonly (keyof Message)[];
const AUTHOR_FIELDS = [
  "senderId",
  "senderName",
  "senderUsername",
  "senderAvatar",
  "senderIsBot",
  "senderServerTag",
  "senderServerTagColor",
  "senderServerTagEmoji",
  "senderPrimaryTag",
  "senderAvatarDecoration",
  "senderAvatarDecorationUrl",
  "hasLargeGap",
] as const satisfies readonly (keyof MessageGroupData)[];

export function sameGroup(a: MessageGroupData, b: MessageGroupData): boolean {
  if (a.key !== b.key || a.messages.length !== b.messages.length) return false;
  for (const f of AUTHOR_FIELDS) if (a[f] !== b[f]) return false;
  for (let i = 0; i < a.messages.length; i++) {
    const x = a.messages[i];
    const y = b.messages[i];
    if (x === y) continue;
    for (const f of MESSAGE_FIELDS) if (x[f] !== y[f]) return false;
  }
  return true;
}

function newGroup(m: Message, hasLargeGap: boolean): MessageGroupData {
  return {
    key: `group-${m.id}`,
    senderId: m.senderId ?? "",
    senderName: m.senderName ?? "",
    senderUsername: m.senderUsername ?? null,
    senderAvatar: m.senderAvatar ?? null,
    senderIsBot: !!m.senderIsBot,
    senderServerTag: m.senderServerTag ?? null,
    senderServerTagColor: m.senderServerTagColor ?? null,
    senderServerTagEmoji: m.senderServerTagEmoji ?? null,
    senderPrimaryTag: m.senderPrimaryTag ?? null,
    senderAvatarDecoration: m.senderAvatarDecoration ?? null,
    senderAvatarDecorationUrl: m.senderAvatarDecorationUrl ?? null,
    hasLargeGap,
    messages: [m],
  };
}

export type BuildOptions = {
  hasNewer?: boolean;
  /** The first unread message's id (see firstUnreadId). */
  unreadId?: string | null;
  /** The previous build's items: unchanged groups keep their objects. */
  previous?: readonly ListItem[] | null;
};

export function buildListItems(messages: readonly Message[], opts: BuildOptions = {}): ListItem[] {
  const items: ListItem[] = [{ type: "load-more", key: "load-more" }];
  let day: string | null = null;
  let prev: Message | null = null;
  let prevTime = 0;
  let prevSystem = false;
  let group: MessageGroupData | null = null;
  let groupIndex = -1;
  let dividerAt = -1;
  for (const m of messages) {
    const t = messageTime(m);
    if (Number.isNaN(t)) continue;
    const d = localDayKey(new Date(t));
    const firstOfDay = d !== day;
    if (firstOfDay) {
      day = d;
      items.push({ type: "date", key: `date-${d}`, date: d });
    }
    const system = isSystemMessage(m);
    const gap = prev ? (t - prevTime) / 1000 : 0;
    const starts =
      !group || system || prevSystem || firstOfDay || m.senderId !== prev?.senderId || gap >= GROUP_WINDOW_S || isReply(m) || isForwarded(m);
    if (starts) {
      group = newGroup(m, !!prev && !system && !prevSystem && gap >= LARGE_GAP_S);
      groupIndex = items.length;
      items.push({ type: "group", key: group.key, group });
    } else group!.messages.push(m);
    if (opts.unreadId && m.id === opts.unreadId) dividerAt = groupIndex;
    prev = m;
    prevTime = t;
    prevSystem = system;
  }
  if (dividerAt >= 0) items.splice(dividerAt, 0, { type: "unread-divider", key: "unread-divider" });
  if (opts.hasNewer) items.push({ type: "load-more-newer", key: "load-more-newer" });
  if (opts.previous) reuseGroups(items, opts.previous);
  return items;
}

function reuseGroups(items: ListItem[], previous: readonly ListItem[]): void {
  const old = new Map<string, Extract<ListItem, { type: "group" }>>();
  for (const it of previous) if (it.type === "group") old.set(it.key, it);
  for (let i = 0; i < items.length; i++) {
    const it = items[i];
    if (it.type !== "group") continue;
    const was = old.get(it.key);
    if (was && sameGroup(was.group, it.group)) items[i] = was;
  }
}
