// The chat overlay's feed in the main window: owns the system-wide key, answers the overlay
// page from the main window's stores and reads, marks and sends on its behalf. The page keeps
// nothing; every push is rebuilt from the stores. Any page on the bus can emit the page's
// events, so each payload is checked before it is used.
import { t } from "@lingui/core/macro";
import { createLogger } from "../core/logger";
import { authState } from "../core/session/authState";
import { emit, isDesktopHost, listen } from "../host";
import { chatOverlayClose, chatOverlayHide, chatOverlayToggle } from "../host/commands";
import { register as registerShortcut } from "../host/globalShortcut";
import { hostWindow } from "../host/window";
import {
  CHANNEL_POLL_MS,
  CHATOV,
  CHAT_OVERLAY_ACCELERATOR,
  LIST_PUSH_DEBOUNCE_MS,
  MAX_LIST_DMS,
  THREAD_MESSAGE_LIMIT,
  THREAD_PUSH_DEBOUNCE_MS,
  bufferKey,
  buildSegments,
  conversationKey,
  isChatTarget,
  isOverlayEnabled,
  previewText,
  type ChatTarget,
  type ListEntry,
  type ListPayload,
  type ServerEntry,
  type ThreadMessage,
  type ThreadPayload,
} from "../overlay";
import { fetchChannels, getServerState, navigateTo, serverStoreState, type ServerStoreFields } from "../servers";
import { sendMessage } from "./send/messageSend";
import { messageState, own } from "./store/messageState";
import { messageStore } from "./store/messageStore";
import type { Message } from "./store/types";
import { updateReadStatus } from "./unread/messageReadAck";
import { scheduleChannelAck } from "./unread/unreadActions";

const log = createLogger("ChatOverlay");
const { ensureBuffer, fetchInitialMessages, fetchNewerOnReconnect, getBuffer, markViewing } = messageStore;

/** A direct conversation as the conversation list keeps it. */
export type DmConversation = {
  otherUserId?: string | null;
  name?: string | null;
  username?: string | null;
  avatarUrl?: string | null;
  lastMessageContent?: string | null;
};

/** What the feed reads of areas that come later; empty until they fill it. */
export type ChatOverlaySources = {
  conversations: () => readonly DmConversation[];
  subscribeConversations: (fn: () => void) => () => void;
  dmUnreadCount: (userId: string) => number;
  emojiUrl: (emojiId: string, animated: boolean) => string | null;
};

const sources: ChatOverlaySources = {
  conversations: () => [],
  subscribeConversations: () => () => {},
  dmUnreadCount: (userId) => getServerState().dmUnreadCounts[userId] ?? 0,
  emojiUrl: () => null,
};

export function setChatOverlaySources(next: Partial<ChatOverlaySources>): void {
  Object.assign(sources, next);
}

export function isChatOverlayEnabled(): boolean {
  return isOverlayEnabled();
}

// --- What the page gets ---

type Stores = Pick<ServerStoreFields, "servers" | "serverChannels" | "unreadCounts" | "serverUnreadTotals" | "mentionCounts">;

const LISTED_CHANNEL_TYPES = new Set(["text", "announcement"]);

export function buildList(s: Stores, conversations: readonly DmConversation[], expanded: ReadonlySet<string>, dmUnread: (id: string) => number): ListPayload {
  const dms: ListEntry[] = conversations
    .filter((c): c is DmConversation & { otherUserId: string } => typeof c.otherUserId === "string" && c.otherUserId !== "")
    .slice(0, MAX_LIST_DMS)
    .map((c) => {
      const entry: ListEntry = {
        target: { kind: "dm", userId: c.otherUserId },
        name: c.name || c.username || t`Unknown user`,
        avatarUrl: c.avatarUrl ?? null,
        unread: dmUnread(c.otherUserId) || 0,
        mentions: 0,
      };
      if (c.lastMessageContent) entry.sub = previewText(buildSegments(c.lastMessageContent, {}));
      return entry;
    });
  const servers: ServerEntry[] = s.servers.map((server) => {
    const channels = s.serverChannels[server.id] ?? [];
    const entry: ServerEntry = {
      id: server.id,
      name: server.name ?? "",
      iconUrl: server.icon || null,
      unread: s.serverUnreadTotals[server.id] ?? 0,
      mentions: channels.reduce((sum, c) => sum + (s.mentionCounts[c.id] ?? 0), 0),
    };
    if (expanded.has(server.id)) {
      entry.channels = channels
        .filter((c) => LISTED_CHANNEL_TYPES.has(c.type ?? ""))
        .map((c) => ({
          target: { kind: "channel", serverId: server.id, channelId: c.id },
          name: c.name ?? "",
          avatarUrl: null,
          unread: s.unreadCounts[c.id] ?? 0,
          mentions: s.mentionCounts[c.id] ?? 0,
        }));
    }
    return entry;
  });
  return { dms, servers };
}

type Embed = { type?: unknown; gameName?: unknown };

/** The italic line after a message's text, if one applies. */
export function extraText(m: Message): string | undefined {
  const invite = (m.embeds as Embed[] | undefined)?.find((e) => e?.type === "play_invite");
  if (invite) return t`Invite to play ${typeof invite.gameName === "string" ? invite.gameName : ""}`;
  const atts = m.attachments?.length ?? 0;
  if (atts === 1) return t`an attachment`;
  if (atts > 1) return t`${atts} attachments`;
  if ((m.stickerItems?.length ?? 0) > 0) return t`a sticker`;
  if (!m.content && (m.embeds?.length ?? 0) > 0) return t`a link`;
  return undefined;
}

function channelName(s: Stores, channelId: string): string | undefined {
  for (const list of Object.values(s.serverChannels)) {
    const c = list.find((x) => x.id === channelId);
    if (c) return c.name ?? undefined;
  }
  return undefined;
}

export function threadMessage(m: Message, me: string | null, s: Stores, emojiUrl: ChatOverlaySources["emojiUrl"]): ThreadMessage {
  const out: ThreadMessage = {
    id: m.id,
    authorName: m.senderName || m.author?.name || m.author?.username || t`Unknown`,
    avatarUrl: m.senderAvatar || m.author?.avatarUrl || null,
    mine: !!me && m.senderId === me,
    createdAt: m.createdAt ?? "",
    segments: buildSegments(m.content ?? "", { mentions: m.mentions, channelName: (id) => channelName(s, id), emojiUrl }),
  };
  const extra = extraText(m);
  if (extra !== undefined) out.extra = extra;
  if (m._status === "failed") out.status = "failed";
  else if (m._optimistic) out.status = "sending";
  return out;
}

export function buildThread(target: ChatTarget, s: Stores, conversations: readonly DmConversation[], me: string | null, emojiUrl: ChatOverlaySources["emojiUrl"]): ThreadPayload {
  const b = getBuffer(bufferKey(target));
  let title: string;
  let sub: string | undefined;
  if (target.kind === "dm") {
    const c = conversations.find((x) => x.otherUserId === target.userId);
    title = c?.name || c?.username || t`Direct message`;
    if (c?.username) sub = `@${c.username}`;
  } else {
    title = `#${channelName(s, target.channelId) || t`channel`}`;
    sub = s.servers.find((x) => x.id === target.serverId)?.name ?? undefined;
  }
  const messages = (b?.messages ?? []).slice(-THREAD_MESSAGE_LIMIT).map((m) => threadMessage(m, me, s, emojiUrl));
  const payload: ThreadPayload = { key: conversationKey(target), title, messages, loading: !b?.ready, canSend: !!b };
  if (sub !== undefined) payload.sub = sub;
  return payload;
}

// --- The feed ---

type Feed = {
  started: boolean;
  shown: boolean;
  open: ChatTarget | null;
  expanded: Set<string>;
  threadSub: (() => void) | null;
  listSub: (() => void) | null;
  unlisteners: (() => void)[];
  releaseKey: (() => Promise<void>) | null;
  viewing: (() => void) | null;
  listTimer: ReturnType<typeof setTimeout> | null;
  generation: number;
};

const feed: Feed = {
  started: false,
  shown: false,
  open: null,
  expanded: new Set(),
  threadSub: null,
  listSub: null,
  unlisteners: [],
  releaseKey: null,
  viewing: null,
  listTimer: null,
  generation: 0,
};

const me = () => authState.getState().user?.id ?? null;
const ignore = () => {};

function pushList(): void {
  const payload = buildList(getServerState(), sources.conversations(), feed.expanded, sources.dmUnreadCount);
  emit(CHATOV.list, payload).catch(ignore);
}

function scheduleListPush(): void {
  if (!feed.shown || feed.listTimer) return;
  feed.listTimer = setTimeout(() => {
    feed.listTimer = null;
    if (feed.started && feed.shown) pushList();
  }, LIST_PUSH_DEBOUNCE_MS);
}

function pushThread(target: ChatTarget): void {
  emit(CHATOV.thread, buildThread(target, getServerState(), sources.conversations(), me(), sources.emojiUrl)).catch(ignore);
}

function markRead(target: ChatTarget): void {
  if (!feed.shown) return;
  try {
    if (target.kind === "dm") updateReadStatus(target.userId);
    else scheduleChannelAck(target.channelId);
  } catch {
    // the next change marks again
  }
}

const isOpen = (target: ChatTarget) => !!feed.open && conversationKey(feed.open) === conversationKey(target);

/** The overlay counts as a viewer of its conversation only while it is on screen. */
function holdViewing(): void {
  feed.viewing?.();
  feed.viewing = null;
  if (feed.shown && feed.open) feed.viewing = markViewing(bufferKey(feed.open), feed.open.kind === "dm");
}

function dropThread(): void {
  feed.threadSub?.();
  feed.threadSub = null;
}

function openConversation(target: ChatTarget): void {
  dropThread();
  feed.open = target;
  holdViewing();
  const key = bufferKey(target);
  const isDM = target.kind === "dm";
  ensureBuffer(key, isDM);

  let timer: ReturnType<typeof setTimeout> | null = null;
  const schedule = () => {
    if (timer) return;
    timer = setTimeout(() => {
      timer = null;
      if (!isOpen(target)) return;
      pushThread(target);
      markRead(target);
    }, THREAD_PUSH_DEBOUNCE_MS);
  };
  const unsubscribe = messageState.subscribe((now, before) => {
    if (own(now.channels, key) !== own(before.channels, key)) schedule();
  });
  const poll = isDM
    ? null
    : setInterval(() => {
        if (feed.shown) fetchNewerOnReconnect(key).catch(ignore);
      }, CHANNEL_POLL_MS);
  feed.threadSub = () => {
    unsubscribe();
    if (timer) clearTimeout(timer);
    if (poll) clearInterval(poll);
  };

  pushThread(target);
  if (getBuffer(key)?.ready) {
    if (!isDM) fetchNewerOnReconnect(key).catch(ignore);
  } else {
    fetchInitialMessages(key, isDM).then(
      (r) => {
        if (r && r.success === false && r.error) log.warn("overlay initial fetch failed", r.error);
      },
      (e) => log.warn("overlay initial fetch failed", e),
    );
  }
  schedule();
}

async function send(target: ChatTarget, content: string): Promise<void> {
  const text = content.trim();
  if (!text) return;
  const user = authState.getState().user;
  const base = { content: text, senderId: user?.id, timestamp: new Date().toISOString() };
  const result =
    target.kind === "dm"
      ? await sendMessage({ ...base, senderName: user?.name || user?.username, isDirect: true, receiverId: target.userId })
      : await sendMessage({
          ...base,
          senderName: getServerState().myMemberData[target.serverId]?.nickname || user?.name || user?.username,
          isDirect: false,
          channelId: target.channelId,
          serverId: target.serverId,
        });
  if (!result.success) log.warn("overlay send failed", result.error);
}

async function jump(target: ChatTarget): Promise<void> {
  try {
    await chatOverlayHide().catch(ignore);
    const main = hostWindow("main");
    // The shell's show also restores a minimised window.
    await main.show().catch(ignore);
    await main.setFocus().catch(ignore);
    navigateTo(
      target.kind === "dm"
        ? `/dm/${encodeURIComponent(target.userId)}`
        : `/servers/${encodeURIComponent(target.serverId)}/channels/${encodeURIComponent(target.channelId)}`,
    );
  } catch (e) {
    log.warn("overlay jump failed", e);
  }
}

const payloadObject = (p: unknown): Record<string, unknown> | null => (p && typeof p === "object" ? (p as Record<string, unknown>) : null);

/** The page's events, each payload checked; anything malformed is dropped. */
const pageHandlers: [string, (payload: unknown) => void][] = [
  [
    CHATOV.shown,
    () => {
      feed.shown = true;
      pushList();
      if (feed.open) openConversation(feed.open);
      feed.listSub?.();
      const a = serverStoreState.subscribe(scheduleListPush);
      const b = sources.subscribeConversations(scheduleListPush);
      feed.listSub = () => {
        a();
        b();
      };
    },
  ],
  [
    CHATOV.hidden,
    () => {
      feed.shown = false;
      feed.listSub?.();
      feed.listSub = null;
      holdViewing();
    },
  ],
  [
    CHATOV.hello,
    () => {
      pushList();
      if (feed.open) pushThread(feed.open);
    },
  ],
  [
    CHATOV.expand,
    (p) => {
      const serverId = payloadObject(p)?.serverId;
      if (typeof serverId !== "string" || !serverId) return;
      feed.expanded.add(serverId);
      const known = getServerState().serverChannels[serverId];
      if (known && known.length > 0) return scheduleListPush();
      fetchChannels(serverId)
        .catch(() => [])
        .then(scheduleListPush);
    },
  ],
  [
    CHATOV.open,
    (p) => {
      const target = payloadObject(p)?.target;
      if (isChatTarget(target)) openConversation(target);
    },
  ],
  [
    CHATOV.close,
    () => {
      dropThread();
      feed.open = null;
      holdViewing();
    },
  ],
  [
    CHATOV.send,
    (p) => {
      const o = payloadObject(p);
      if (o && isChatTarget(o.target) && typeof o.content === "string") void send(o.target, o.content);
    },
  ],
  [
    CHATOV.jump,
    (p) => {
      const target = payloadObject(p)?.target;
      if (isChatTarget(target)) void jump(target);
    },
  ],
];

/** Starts the feed once the user is signed in; does nothing outside the desktop shell or when off. */
export async function startChatOverlay(): Promise<void> {
  if (!isDesktopHost() || feed.started || !isChatOverlayEnabled()) return;
  feed.started = true;
  const gen = ++feed.generation;
  const stale = () => gen !== feed.generation;
  try {
    for (const [event, handle] of pageHandlers) {
      const stop = await listen(event, (e) => {
        if (!stale()) handle(e.payload);
      });
      if (stale()) return stop();
      feed.unlisteners.push(stop);
    }
    const release = await registerShortcut(CHAT_OVERLAY_ACCELERATOR, (e) => {
      if (e.state === "Pressed") chatOverlayToggle().catch(ignore);
    });
    if (stale()) return void release().catch(ignore);
    feed.releaseKey = release;
    log.info("Chat overlay ready");
  } catch (e) {
    if (stale()) return;
    log.warn("Chat overlay unavailable", e);
    stopChatOverlay();
  }
}

/** Stops the feed: the key, the subscriptions and the listeners go, and the window is destroyed. */
export function stopChatOverlay(): void {
  if (!isDesktopHost()) return;
  feed.generation += 1;
  feed.started = false;
  feed.shown = false;
  const release = feed.releaseKey;
  feed.releaseKey = null;
  release?.().catch(ignore);
  dropThread();
  feed.listSub?.();
  feed.listSub = null;
  if (feed.listTimer) clearTimeout(feed.listTimer);
  feed.listTimer = null;
  for (const stop of feed.unlisteners.splice(0)) stop();
  feed.open = null;
  holdViewing();
  feed.expanded.clear();
  chatOverlayClose().catch(ignore);
}
