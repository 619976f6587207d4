// Realtime message events applied to the store: new, changed and removed messages, embeds,
// thread links, reactions and the full-sync catch-up. Events without the keys they need
// are ignored.
import { randomBase36 } from "../../core/nonce";
import { authState } from "../../core/session/authState";
import { messageHooks } from "../hooks";
import { scheduleChannelAck } from "../unread/unreadActions";
import { updateReadStatus } from "../unread/messageReadAck";
import { findInAllSegments } from "./channelBuffer";
import {
  addReaction,
  bulkRemoveMessages,
  deleteRealtimeMessage,
  isViewing,
  receiveRealtimeMessage,
  removeAllReactionsFromMessage,
  removeEmojiReactionsFromMessage,
  removeReaction,
  updateRealtimeMessage,
  viewingChannels,
} from "./messageActions";
import { fetchNewerOnReconnect } from "./messageFetch";
import { markReplyParentGone } from "./messageReply";
import { getMessageState, own } from "./messageState";
import { PendingMessageUpdates } from "./pendingMessageUpdates";
import type { Attachment, Message } from "./types";

type Payload = Record<string, unknown>;

const me = (): string | null => authState.getState().user?.id ?? null;
const obj = (v: unknown): Payload | null => (v && typeof v === "object" && !Array.isArray(v) ? (v as Payload) : null);
const text = (v: unknown): string | null => (typeof v === "string" && v !== "" ? v : null);
const focused = (): boolean => typeof document !== "undefined" && document.hasFocus();

/** On screen in a focused window. */
export const inView = (key: string): boolean => isViewing(key) && focused();

/** The buffer of a direct message: the peer's, seen from the current user. */
export function dmPeer(p: { senderId?: unknown; receiverId?: unknown }): string | null {
  const sender = text(p.senderId);
  const receiver = text(p.receiverId);
  return sender && sender === me() ? receiver : sender;
}

/** The buffer key an event about a message targets, or null. */
function targetKey(p: Payload): string | null {
  if (p.isDirect === true) return dmPeer(p);
  return text(p.channelId);
}

function normaliseAttachment(a: Payload): Attachment {
  return {
    url: text(a.url),
    filename: text(a.filename) ?? "File",
    size: typeof a.size === "number" ? a.size : 0,
    contentType: text(a.contentType) ?? "",
    fileType: text(a.fileType) ?? "",
    ...(typeof a.width === "number" ? { width: a.width } : {}),
    ...(typeof a.height === "number" ? { height: a.height } : {}),
    ...(text(a.blurhash) ? { blurhash: a.blurhash as string } : {}),
  };
}

/** A realtime message's sender fields and attachments, as the views read them. */
export function normaliseRealtimeMessage(raw: Message): Message {
  const a = raw.author ?? {};
  const m: Message = {
    ...raw,
    createdAt: raw.createdAt ?? new Date().toISOString(),
    senderName: text(a.displayName) ?? text(a.name) ?? "Unknown User",
    senderUsername: a.username ?? null,
    senderAvatar: a.avatarUrl ?? null,
    senderIsBot: !!a.isBot,
    senderIsServerBanned: !!a.isServerBanned,
    senderServerTag: a.serverTag ?? null,
    senderServerTagColor: a.serverTagColor ?? null,
    senderServerTagEmoji: a.serverTagEmoji ?? null,
    senderPrimaryTag: a.primaryTag ?? null,
    senderAvatarDecoration: a.avatarDecoration ?? null,
    senderAvatarDecorationUrl: a.avatarDecorationUrl ?? null,
  };
  if (Array.isArray(raw.attachments) && raw.attachments.length > 0) {
    m.attachments = raw.attachments.map((x) => normaliseAttachment((obj(x) ?? {}) as Payload));
  } else if (Array.isArray(raw.attachmentIds) && raw.attachmentIds.length > 0) {
    m.attachments = raw.attachmentIds.map((entry) => {
      const url = String(entry);
      const name = url.startsWith("http") ? url.split("/").filter(Boolean).pop() ?? "File" : "File";
      return { url, filename: name, size: 0, contentType: "", fileType: "" };
    });
  } else m.attachments = [];
  return m;
}

function announceGameInvite(m: Message): void {
  if (!m.senderId || m.senderId === me() || !Array.isArray(m.embeds)) return;
  const embed = m.embeds.find((e) => obj(e)?.type === "game_invite");
  if (!embed || typeof window === "undefined") return;
  window.dispatchEvent(
    new CustomEvent("corvel:game-invite", {
      detail: { gameId: embed.gameId, fromId: text(embed.inviterId) ?? m.senderId, fromName: text(embed.inviterName) ?? "" },
    }),
  );
}

const UNKNOWN_NAMES = new Set(["Unknown User", "Unknown"]);

export function processMessageCreate(payload: unknown): void {
  const raw = obj(payload) as Message | null;
  if (!raw) return;
  const m = normaliseRealtimeMessage(raw);
  announceGameInvite(m);
  if (m.threadPostId) {
    messageHooks.threadEvent("MESSAGE_CREATE", m as unknown as Payload);
    return;
  }
  const mine = !!m.senderId && m.senderId === me();
  if (m.isDirect) {
    const peer = dmPeer(m);
    if (!peer) return;
    if (!m.id) m.id = [m.senderId ?? "u", m.receiverId ?? "u", m.createdAt, randomBase36(8)].join("-");
    if (!m.senderName || UNKNOWN_NAMES.has(m.senderName) || !m.senderAvatar) {
      const profile = m.senderId ? messageHooks.lookupProfile(m.senderId) : null;
      if (profile) {
        if ((!m.senderName || UNKNOWN_NAMES.has(m.senderName)) && profile.name) m.senderName = profile.name;
        if (!m.senderAvatar && profile.avatarUrl) m.senderAvatar = profile.avatarUrl;
      }
    }
    messageHooks.updateConversationPreview(peer, m);
    receiveRealtimeMessage(peer, m);
    if (!mine && inView(peer)) void updateReadStatus(peer);
    return;
  }
  const channelId = text(m.channelId);
  if (!channelId || !m.id) return;
  receiveRealtimeMessage(channelId, m);
  if (!mine && inView(channelId)) scheduleChannelAck(channelId);
}

const isCallRecord = (m: Payload): boolean => m.messageType === "call" || m.callData !== undefined;

export function processMessageUpdate(payload: unknown): void {
  const p = obj(payload);
  const id = text(p?.id);
  if (!p || !id) return;
  if (p.threadPostId) return void messageHooks.threadEvent("MESSAGE_UPDATE", p);
  const key = targetKey(p);
  if (!key) return;
  const { reactions: _kept, ...patch } = p;
  updateRealtimeMessage(key, id, (m) => ({ ...m, ...(patch as Partial<Message>), id: m.id, reactions: m.reactions, ...(isCallRecord(p) ? {} : { isEdited: true }) }));
}

export function processMessageDelete(payload: unknown): void {
  const p = obj(payload);
  const id = text(p?.id);
  if (!p || !id) return;
  if (p.threadPostId) return void messageHooks.threadEvent("MESSAGE_DELETE", p);
  markReplyParentGone(id);
  const key = targetKey(p);
  if (!key) return;
  deleteRealtimeMessage(key, id);
  if (p.isDirect !== true) messageHooks.removePins(key, [id]);
}

export function processMessageDeleteBulk(payload: unknown): void {
  const p = obj(payload);
  const channelId = text(p?.channelId);
  const ids = Array.isArray(p?.messageIds) ? (p.messageIds as unknown[]).filter((x): x is string => typeof x === "string") : [];
  if (!channelId || ids.length === 0) return;
  for (const id of ids) markReplyParentGone(id);
  bulkRemoveMessages(channelId, ids);
  messageHooks.removePins(channelId, ids);
}

export function processEmbedsUpdate(payload: unknown): void {
  const p = obj(payload);
  const id = text(p?.messageId);
  if (!p || !id) return;
  if (p.threadPostId) return void messageHooks.threadEvent("MESSAGE_EMBEDS_UPDATE", p);
  const patch: Partial<Message> = { embeds: Array.isArray(p.embeds) ? (p.embeds as Message["embeds"]) : [], ...(p.isNsfw === true ? { isNsfw: true } : {}) };
  const key = p.isDirect === true ? dmPeer(p) : text(p.channelId);
  if (key && updateRealtimeMessage(key, id, patch)) return;
  PendingMessageUpdates.hold(id, patch);
}

function setThreadInfo(channelId: string | null, messageId: string | null, info: Message["threadInfo"] | undefined): void {
  if (!channelId || !messageId) return;
  updateRealtimeMessage(channelId, messageId, (m) => {
    const { threadInfo: _old, ...rest } = m;
    return info ? { ...rest, threadInfo: info } : rest;
  });
}

export function processThreadAttached(payload: unknown): void {
  const p = obj(payload);
  const info = obj(p?.threadInfo);
  const postId = text(info?.postId);
  if (!p || !postId) return;
  setThreadInfo(text(p.channelId), text(p.messageId), { postId, title: text(info!.title) ?? "", replyCount: typeof info!.replyCount === "number" ? info!.replyCount : 0 });
}

export function processThreadPostUpdate(payload: unknown): void {
  const p = obj(payload);
  const postId = text(p?.id);
  if (!p || !postId) return;
  setThreadInfo(text(p.channelId), text(p.sourceMessageId), { postId, title: p.title as string, replyCount: p.replyCount as number, lastReply: p.lastReply });
}

export function processThreadPostDelete(payload: unknown): void {
  const p = obj(payload);
  if (!p) return;
  setThreadInfo(text(p.channelId), text(p.sourceMessageId), undefined);
}

/** The buffer a realtime reaction applies to: the first on screen that holds the message, else the viewed channel, else an open direct conversation of the user. */
function reactionTarget(p: Payload, id: string): string | null {
  const s = getMessageState();
  const onScreen = [...Object.keys(s.viewing), ...(s.activeChannelId ? [s.activeChannelId] : [])];
  for (const key of new Set(onScreen)) if (own(s.channels, key)?._idSet.has(id)) return key;
  const channelId = text(p.channelId);
  const viewed = channelId ? own(s.viewing, channelId) : undefined;
  if (p.isDirect !== true && viewed && !viewed.isDM) return channelId;
  const active = s.activeChannelId;
  if (active && s.isDMContext && (p.senderId === me() || p.receiverId === me())) return active;
  return null;
}

function reaction(kind: "add" | "remove" | "all" | "emoji") {
  return (payload: unknown): void => {
    const p = obj(payload);
    const id = text(p?.messageId);
    if (!p || !id) return;
    if (p.threadPostId) return void messageHooks.threadEvent(`reaction:${kind}`, p);
    const key = reactionTarget(p, id);
    if (!key || !findInAllSegments(own(getMessageState().channels, key), id)) return;
    const emoji = text(p.reactionType) ?? "";
    const userId = text(p.userId) ?? "";
    if (kind === "add" && emoji && userId) addReaction(key, id, emoji, userId, text(p.displayName) ?? text(p.userName) ?? "Unknown");
    else if (kind === "remove" && emoji && userId) removeReaction(key, id, emoji, userId);
    else if (kind === "all") removeAllReactionsFromMessage(key, id);
    else if (kind === "emoji" && emoji) removeEmojiReactionsFromMessage(key, id, emoji);
  };
}

export const processReactionAdd = reaction("add");
export const processReactionRemove = reaction("remove");
export const processReactionRemoveAll = reaction("all");
export const processReactionRemoveEmoji = reaction("emoji");

/** After an expired gateway session: every viewed conversation and the open one catch up. */
export function processFullSync(): Promise<unknown> {
  const s = getMessageState();
  const keys = new Set([...viewingChannels().map((v) => v.id), ...(s.activeChannelId ? [s.activeChannelId] : [])]);
  return Promise.all([...keys].map((k) => fetchNewerOnReconnect(k).catch(() => null)));
}
