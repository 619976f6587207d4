// Marking a conversation unread from a message, and the acknowledgement echo that every
// device of the user receives: a manual echo suspends automatic reading until the next
// ordinary one or until the user leaves the conversation.
import { apiFetch } from "../../core/api/apiFetch";
import { backendPath } from "../../core/api/endpoints";
import { createLogger } from "../../core/logger";
import { authState } from "../../core/session/authState";
import { isTempId } from "../store/channelBuffer";
import { getMessageState, own } from "../store/messageState";
import {
  channelMeta,
  clearDmUnreadCount,
  liftSuspension,
  postAck,
  setLocalReadState,
  suspendReading,
  updateChannelUnreadCount,
  updateDmUnreadCount,
} from "./unreadActions";

const log = createLogger("MarkUnread");

export type MarkUnreadTarget = { isDm: boolean; serverId?: string | null };

/** The ack a mark-unread sends: the message before the chosen one, or the chosen one itself with `beforeMessage` when it is the first loaded. */
export function markUnreadPointer(window: readonly { id: string }[], messageId: string): { messageId: string; beforeMessage?: true } {
  const at = window.findIndex((m) => m.id === messageId);
  // The server knows no unsent copy: the pointer is the nearest real message before.
  for (let i = at - 1; i >= 0; i--) if (!isTempId(window[i].id)) return { messageId: window[i].id };
  return { messageId, beforeMessage: true };
}

export async function markUnread(key: string, messageId: string, target: MarkUnreadTarget): Promise<{ success: boolean; error?: string }> {
  if (!key || !messageId) return { success: false, error: "Message not found" };
  suspendReading(key);
  const pointer = markUnreadPointer(own(getMessageState().channels, key)?.messages ?? [], messageId);
  const serverId = target.serverId ?? (target.isDm ? null : channelMeta(key).serverId);
  try {
    await postAck({ channelId: key, isDm: target.isDm, manual: true, ...(serverId ? { serverId } : {}), ...pointer });
    return { success: true };
  } catch (e) {
    log.warn(`Mark unread failed for ${key}:`, e);
    return { success: false, error: e instanceof Error ? e.message : String(e) };
  }
}

type AckEcho = { channelId?: string; messageId?: string; userId?: string; isDm?: boolean; manual?: boolean; serverId?: string };

async function unreadFromServer(key: string, isDm: boolean): Promise<number> {
  try {
    const res = await apiFetch<{ count?: number }>(backendPath("api", "unread", isDm ? "dm" : "channel", key), { cache: "no-store" });
    return typeof res?.count === "number" ? Math.max(1, res.count) : 1;
  } catch {
    return 1;
  }
}

export async function processAckEcho(payload: unknown): Promise<void> {
  const p = (payload ?? {}) as AckEcho;
  const key = typeof p.channelId === "string" && p.channelId ? p.channelId : null;
  const me = authState.getState().user?.id;
  if (!key || !me || p.userId !== me) return;
  const isDm = p.isDm === true;
  const serverId = p.serverId ?? (isDm ? null : channelMeta(key).serverId);
  if (!p.manual) {
    liftSuspension(key);
    if (isDm) clearDmUnreadCount(key);
    else updateChannelUnreadCount(key, 0, serverId);
    if (p.messageId) setLocalReadState(key, p.messageId);
    return;
  }
  suspendReading(key);
  const window = own(getMessageState().channels, key)?.messages ?? [];
  const at = p.messageId ? window.findIndex((m) => m.id === p.messageId) : -1;
  const count = at >= 0 ? Math.max(1, window.length - at - 1) : await unreadFromServer(key, isDm);
  if (isDm) updateDmUnreadCount(key, count);
  else updateChannelUnreadCount(key, count, serverId);
}
