// The chat overlay's events between its page and the main window's feed, their payloads,
// and the message text segments both sides agree on.

export const CHATOV = {
  shown: "chatov://shown",
  hidden: "chatov://hidden",
  hello: "chatov://hello",
  list: "chatov://list",
  thread: "chatov://thread",
  expand: "chatov://expand",
  open: "chatov://open",
  close: "chatov://close",
  send: "chatov://send",
  jump: "chatov://jump",
} as const;

/** The system-wide key that shows and hides the chat overlay. */
export const CHAT_OVERLAY_ACCELERATOR = "Shift+Backquote";

export const MAX_LIST_DMS = 25;
export const LIST_PUSH_DEBOUNCE_MS = 150;
export const THREAD_PUSH_DEBOUNCE_MS = 80;
export const CHANNEL_POLL_MS = 5000;
export const THREAD_MESSAGE_LIMIT = 60;
export const PREVIEW_LIMIT = 80;
/** A message joins the previous one's group when by the same author within this time. */
export const GROUP_WINDOW_MS = 300_000;

export type DmTarget = { kind: "dm"; userId: string };
export type ChannelTarget = { kind: "channel"; serverId: string; channelId: string };
export type ChatTarget = DmTarget | ChannelTarget;

export type ListEntry = {
  target: ChatTarget;
  name: string;
  avatarUrl: string | null;
  sub?: string;
  unread: number;
  mentions: number;
};

export type ServerEntry = {
  id: string;
  name: string;
  iconUrl: string | null;
  unread: number;
  mentions: number;
  channels?: ListEntry[];
};

export type ListPayload = { dms: ListEntry[]; servers: ServerEntry[] };

export type Segment = { t: "text"; v: string } | { t: "mention"; v: string } | { t: "emoji"; v: string; url: string };

export type ThreadMessage = {
  id: string;
  authorName: string;
  avatarUrl: string | null;
  mine: boolean;
  createdAt: string;
  segments: Segment[];
  extra?: string;
  status?: "failed" | "sending";
};

export type ThreadPayload = {
  key: string;
  title: string;
  sub?: string;
  messages: ThreadMessage[];
  loading: boolean;
  canSend: boolean;
};

export type ExpandPayload = { serverId: string };
export type TargetPayload = { target: ChatTarget };
export type SendPayload = { target: ChatTarget; content: string };

/** The conversation key: "dm:" + user id, or "ch:" + channel id. */
export function conversationKey(target: ChatTarget): string {
  return target.kind === "dm" ? `dm:${target.userId}` : `ch:${target.channelId}`;
}

/** The message buffer's key: the user id of a direct message, the channel id of a channel. */
export function bufferKey(target: ChatTarget): string {
  return target.kind === "dm" ? target.userId : target.channelId;
}

export function isChatTarget(v: unknown): v is ChatTarget {
  if (typeof v !== "object" || v === null) return false;
  const o = v as Record<string, unknown>;
  const id = (x: unknown) => typeof x === "string" && x !== "";
  if (o.kind === "dm") return id(o.userId);
  if (o.kind === "channel") return id(o.serverId) && id(o.channelId);
  return false;
}

/** What segment building looks up; each answer may be missing. */
export type SegmentLookups = {
  /** The message's own mentions list, searched by id. */
  mentions?: ReadonlyArray<{ id?: string; name?: string | null; username?: string | null }>;
  channelName?(channelId: string): string | undefined | null;
  emojiUrl?(emojiId: string, animated: boolean): string | undefined | null;
};

const SEGMENT_PATTERN = /<@!?(\w+)>|<@&(\w+)>|<#(\w+)>|<(a?):(\w{1,64}):(\w+)>/g;

/** Splits message content into text, mentions and custom emoji, left to right. */
export function buildSegments(content: string, lookups: SegmentLookups = {}): Segment[] {
  const out: Segment[] = [];
  const pushText = (v: string) => {
    if (v) out.push({ t: "text", v });
  };
  let at = 0;
  for (const m of content.matchAll(SEGMENT_PATTERN)) {
    pushText(content.slice(at, m.index));
    at = m.index + m[0].length;
    const [, userId, roleId, channelId, animated, emojiName, emojiId] = m;
    if (userId !== undefined) {
      const user = lookups.mentions?.find((u) => u.id === userId);
      out.push({ t: "mention", v: `@${user?.name || user?.username || "someone"}` });
    } else if (roleId !== undefined) {
      out.push({ t: "mention", v: "@role" });
    } else if (channelId !== undefined) {
      out.push({ t: "mention", v: `#${lookups.channelName?.(channelId) || "channel"}` });
    } else {
      const url = lookups.emojiUrl?.(emojiId, animated === "a");
      if (url) out.push({ t: "emoji", v: emojiName, url });
      else pushText(`:${emojiName}:`);
    }
  }
  pushText(content.slice(at));
  return out;
}

/** A list preview: the segments as plain text (emoji as :name:), cut to 80 characters. */
export function previewText(segments: readonly Segment[]): string {
  return segments
    .map((s) => (s.t === "emoji" ? `:${s.v}:` : s.v))
    .join("")
    .slice(0, PREVIEW_LIMIT);
}
