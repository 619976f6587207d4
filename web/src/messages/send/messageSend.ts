// Sending, retrying, editing and deleting messages on top of the message store. A send shows
// at once as an optimistic copy whose temporary id doubles as the request's nonce; the store
// swaps in the server's copy whichever of the HTTP answer and the realtime echo comes first.
import { t } from "@lingui/core/macro";
import { apiFetch } from "../../core/api/apiFetch";
import { ApiError } from "../../core/api/apiError";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { getJWT } from "../../core/session/authFetch";
import { authState } from "../../core/session/authState";
import { getServerState, refreshMyTimeout } from "../../servers";
import { messageHooks } from "../hooks";
import { getMessageState } from "../store/messageState";
import { messageStore } from "../store/messageStore";
import type { Attachment, Message } from "../store/types";
import { createSendPromise, enqueue, queueGeneration, setQueueSink, type SendFailure, type SendResult } from "./messageQueue";

export type { SendFailure, SendResult } from "./messageQueue";

export type SendParams = {
  content: string;
  channelId?: string | null;
  serverId?: string | null;
  isDirect?: boolean;
  receiverId?: string | null;
  senderId?: string;
  senderName?: string;
  timestamp?: string;
  replyToId?: string | null;
  stickerIds?: string[];
  externalStickers?: { id: string; name: string; url: string }[];
  suppressNotifications?: boolean;
  gameRecap?: Record<string, unknown>;
  playInvite?: Record<string, unknown>;
};

export type OperationResult = { success: boolean; error?: string };

const {
  addOptimisticMessage,
  bulkRemoveMessages,
  deleteRealtimeMessage,
  findLoadedMessage,
  generateTempId,
  getBuffer,
  receiveRealtimeMessage,
  restoreMessage,
  updateRealtimeMessage,
} = messageStore;
const enrich = (m: Message): Message => messageStore.enrichMessages([m])[0];

type Body = Record<string, unknown> | null | undefined;
const text = (v: unknown): string | null => (typeof v === "string" && v ? v : null);
const bodyOf = (e: unknown): Body => (e instanceof ApiError && e.body && typeof e.body === "object" ? (e.body as Record<string, unknown>) : null);
const hasId = (b: Body): boolean => !!b && (typeof b.id === "string" || typeof b.id === "number");

function markFailed(key: string, id: string, failure: { error: string; type?: string | null; reason?: string | null }): void {
  // The conversation's composer gives way to the blocked notice.
  if (failure.type === "blocked_by_receiver" && getBuffer(key)?.isDM) messageHooks.blockedByReceiver(key);
  updateRealtimeMessage(key, id, {
    _status: "failed",
    _errorMessage: failure.error,
    _errorType: failure.type ?? undefined,
    _errorReason: failure.reason ?? undefined,
  });
}

setQueueSink({
  delivered(entry, body) {
    const message = { ...enrich({ ...(body as Message), id: String(body.id) }), nonce: entry.nonce };
    receiveRealtimeMessage(entry.key, message, true);
    return message;
  },
  failed(entry, failure) {
    markFailed(entry.key, entry.nonce, failure);
  },
  timedOut(serverId) {
    void refreshMyTimeout(serverId);
  },
});

/** Who the copy is from: the member nickname and avatar in a server when set, else the account's. */
function senderOf(serverId: string | null | undefined) {
  const user = authState.getState().user;
  const member = serverId ? getServerState().myMemberData[serverId] : undefined;
  return {
    senderId: user?.id,
    senderName: member?.nickname || user?.name || user?.username || "You",
    senderAvatar: member?.avatarUrl || user?.avatarUrl || null,
    senderUsername: user?.username ?? null,
  };
}

export async function sendMessage(params: SendParams, attachmentUrls: readonly string[] = []): Promise<SendResult> {
  const key = params.isDirect ? params.receiverId : params.channelId;
  if (!key) return { success: false, error: "No channel ID" };
  if (!getBuffer(key)) return { success: false, error: "Buffer not found" };

  const tempId = generateTempId();
  // Built before the copy, which keeps it: a retry sends exactly this again.
  const { stickerIds, externalStickers, suppressNotifications, ...rest } = params;
  const payload: Record<string, unknown> & { nonce: string } = { ...rest, nonce: tempId, attachmentIds: [...attachmentUrls] };
  if (stickerIds && stickerIds.length > 0) payload.stickerIds = stickerIds;
  if (externalStickers && externalStickers.length > 0) payload.externalStickers = externalStickers;
  if (params.isDirect) payload.suppressNotifications = !!suppressNotifications;
  else if (suppressNotifications) payload.suppressNotifications = true;
  const sender = senderOf(params.isDirect ? null : params.serverId);
  const copy: Message = {
    id: tempId,
    _tempId: tempId,
    _nonce: tempId,
    _optimistic: true,
    _status: "sending",
    content: params.content,
    channelId: params.channelId ?? undefined,
    serverId: params.serverId ?? undefined,
    ...sender,
    senderId: sender.senderId ?? params.senderId,
    isDirect: !!params.isDirect,
    receiverId: params.receiverId ?? undefined,
    replyToId: params.replyToId ?? null,
    createdAt: new Date().toISOString(),
    attachments: attachmentUrls.map((url, i) => ({
      fileId: url,
      filename: `Attachment ${i + 1}`,
      fileSize: 0,
      mimeType: "placeholder",
      url: null,
      isPlaceholder: true,
    })),
    _originalAttachmentUrls: [...attachmentUrls],
    _sendPayload: payload,
  };
  addOptimisticMessage(key, copy);
  if (params.isDirect) messageHooks.updateConversationPreview(key, copy);

  const gen = queueGeneration();
  const token = await getJWT();
  // Signed out meanwhile: the token may already be the next account's.
  if (gen !== queueGeneration()) return { success: false, error: "Logged out" };
  if (!token) {
    markFailed(key, tempId, { error: "Not authenticated" });
    return { success: false, error: "Not authenticated" };
  }

  const result = createSendPromise(tempId);
  enqueue(tempId, key, payload, token);
  return result;
}

/** What a retry of the copy sends: the send as it was made, else what the copy shows of it. */
function retryBody(copy: Message, tempId: string): Record<string, unknown> {
  if (copy._sendPayload) return { ...copy._sendPayload, nonce: tempId };
  const body: Record<string, unknown> = {
    content: copy.content ?? "",
    channelId: copy.channelId ?? "",
    serverId: copy.serverId ?? "",
    isDirect: !!copy.isDirect,
    attachmentIds: copy._originalAttachmentUrls ?? [],
    nonce: tempId,
  };
  if (copy.receiverId) body.receiverId = copy.receiverId;
  if (copy.replyToId) body.replyToId = copy.replyToId;
  return body;
}

/** Retry of a failed copy: one direct request, outside the queue. */
export async function retryMessage(tempId: string): Promise<SendResult> {
  const found = findLoadedMessage(tempId);
  if (!found) return { success: false, error: "Message not found" };
  const { key, message: copy } = found;
  updateRealtimeMessage(key, tempId, { _status: "sending", _errorMessage: undefined, _errorType: undefined, _errorReason: undefined });
  const body = retryBody(copy, tempId);
  let answer: Body;
  try {
    answer = await apiFetch<Body>(API_ENDPOINTS.SEND_MESSAGE, { method: "POST", body });
  } catch (e) {
    const failed = bodyOf(e);
    const failure: SendFailure =
      e instanceof ApiError
        ? { success: false, error: text(failed?.message) ?? "Retry failed", type: text(failed?.type), reason: text(failed?.reason) }
        : { success: false, error: e instanceof Error ? e.message : String(e) };
    markFailed(key, tempId, failure);
    return failure;
  }
  if (!hasId(answer)) {
    const failure: SendFailure = { success: false, error: text(answer?.message) ?? "Retry failed", type: text(answer?.type), reason: text(answer?.reason) };
    markFailed(key, tempId, failure);
    return failure;
  }
  const server = enrich({ ...(answer as Message), id: String(answer!.id) });
  const missingName = !server.senderName || server.senderName === "Unknown User";
  const message: Message = {
    ...server,
    nonce: tempId,
    senderName: missingName ? (copy.senderName ?? server.senderName) : server.senderName,
    senderAvatar: server.senderAvatar ?? copy.senderAvatar,
    senderUsername: server.senderUsername ?? copy.senderUsername,
    attachments: server.attachments && server.attachments.length > 0 ? server.attachments : copy.attachments,
  };
  receiveRealtimeMessage(key, message, true);
  return { success: true, message: message as Record<string, unknown> };
}

export async function editMessage(id: string, content: string, keptUrls?: readonly string[] | null, key?: string | null): Promise<OperationResult> {
  const found = findLoadedMessage(id, key);
  if (!found) return { success: false, error: "Message not found" };
  const before = found.message;
  const isDM = getBuffer(found.key)?.isDM ?? !!before.isDirect;
  updateRealtimeMessage(found.key, id, (m) => ({
    ...m,
    content,
    isEdited: true,
    _editing: true,
    attachments: keptUrls ? (m.attachments ?? []).filter((a) => a.url !== null && keptUrls.includes(a.url)) : m.attachments,
  }));
  const body: Record<string, unknown> = { message_id: id, content };
  if (keptUrls) body.attachments = [...keptUrls];
  if (isDM) body.receiverId = found.key;
  const restore = () =>
    updateRealtimeMessage(found.key, id, (m) => ({ ...m, content: before.content, isEdited: before.isEdited, attachments: before.attachments, _editing: false }));
  try {
    const answer = await apiFetch<Body>(API_ENDPOINTS.UPDATE_MESSAGE, { method: "POST", body });
    if (!hasId(answer)) {
      restore();
      return { success: false, error: text(answer?.message) ?? text(answer?.error) ?? "Edit failed" };
    }
    updateRealtimeMessage(found.key, id, (m) => ({
      ...m,
      ...(answer as Partial<Message>),
      id: m.id,
      content: typeof answer?.content === "string" ? answer.content : content,
      isEdited: true,
      _editing: false,
      createdAt: m.createdAt,
      timestamp: m.timestamp,
    }));
    return { success: true };
  } catch (e) {
    restore();
    const failed = bodyOf(e);
    return { success: false, error: text(failed?.message) ?? text(failed?.error) ?? (e instanceof ApiError ? "Edit failed" : e instanceof Error ? e.message : "Edit failed") };
  }
}

export type RemoveAttachmentResult = OperationResult & { wouldEmptyMessage?: boolean };

export async function removeMessageAttachment(id: string, url: string, key?: string | null): Promise<RemoveAttachmentResult> {
  const found = findLoadedMessage(id, key);
  if (!found) return { success: false, error: "Message not found" };
  const kept = (found.message.attachments ?? []).filter((a: Attachment) => a.url !== url).map((a) => a.url).filter((u): u is string => !!u);
  const content = found.message.content ?? "";
  if (kept.length === 0 && !content.trim()) return { success: false, wouldEmptyMessage: true, error: "Would empty the message" };
  return editMessage(id, content, kept, found.key);
}

export function messageHasAttachments(id: string, key?: string | null): boolean {
  return (findLoadedMessage(id, key)?.message.attachments?.length ?? 0) > 0;
}

export async function deleteMessage(id: string, key?: string | null): Promise<OperationResult> {
  const found = findLoadedMessage(id, key);
  if (!found) return { success: false, error: "Message not found" };
  const { message } = found;
  const isDM = getBuffer(found.key)?.isDM ?? !!message.isDirect;
  deleteRealtimeMessage(found.key, id);
  const body: Record<string, unknown> = { message_id: id };
  if (isDM) body.receiverId = message.senderId === authState.getState().user?.id ? found.key : message.senderId;
  let error = "Delete failed";
  try {
    const answer = await apiFetch<Body>(API_ENDPOINTS.DELETE_MESSAGE, { method: "POST", body });
    if (answer?.success === true || answer?.success === "true") {
      if (!isDM) messageHooks.removePins(found.key, [id]);
      return { success: true };
    }
    error = text(answer?.message) ?? text(answer?.error) ?? error;
  } catch (e) {
    const failed = bodyOf(e);
    error = text(failed?.message) ?? text(failed?.error) ?? error;
  }
  restoreMessage(found.key, message);
  return { success: false, error };
}

/** Deletes several messages of a channel at once (the list's selection mode). */
export async function deleteMessagesBulk(channelId: string, serverId: string, ids: readonly string[]): Promise<OperationResult> {
  try {
    await apiFetch(API_ENDPOINTS.CHANNEL_MESSAGES_BULK(channelId), { method: "DELETE", body: { messageIds: [...ids], serverId } });
  } catch (e) {
    return { success: false, error: e instanceof Error ? e.message : String(e) };
  }
  bulkRemoveMessages(channelId, ids);
  return { success: true };
}

/** Remove on a failed copy: it leaves every buffer. */
export function cancelOptimisticMessage(tempId: string): void {
  for (const key of Object.keys(getMessageState().channels)) {
    deleteRealtimeMessage(key, tempId);
  }
}

/** The line a failed copy shows, and whether it is a reason (so "Message not sent" follows). */
export function sendFailureText(m: Pick<Message, "_errorType" | "_errorReason" | "_errorMessage">): { text: string; isReason: boolean } {
  const server = m._errorMessage || null;
  const reasonText = (): string | null => {
    switch (m._errorType) {
      case "dm_privacy_blocked":
        return server ?? t`This user's privacy settings don't allow direct messages from you.`;
      case "blocked_by_sender":
        return t`You have blocked this user. Unblock them to send messages.`;
      case "blocked_by_receiver":
        return t`This user has blocked you.`;
      case "recipient_not_found":
        return t`Recipient not found.`;
      case "user_forbidden_not_member":
        return t`You're not a member of this server.`;
      case "user_forbidden_no_send_permission":
        return t`You don't have permission to send messages here.`;
      case "validation_error_empty_message":
        return t`Message must have content or attachments.`;
      case "slowmode_active":
        return t`Slow mode is active. Please wait.`;
      case "explicit_content_blocked":
        return t`Content blocked by server filters.`;
      case "automod_blocked":
        return t`Message blocked by auto-moderation.`;
      case "verification_required":
        if (m._errorReason === "email_not_verified") return t`Verify your email to send messages in this server.`;
        if (m._errorReason === "account_too_new") return t`Your account is too new to post in this server.`;
        if (m._errorReason === "member_too_new") return t`You haven't been a member of this server long enough to post yet.`;
        return server ?? t`You don't meet this server's requirements to post here.`;
      case "email_unverified":
        return t`Verify your email to send messages — use "Send link" in the message box to get one.`;
      case "database_unavailable":
      case "internal_error":
        return t`Server error. Try again later.`;
      default:
        return m._errorType ? server : null;
    }
  };
  const reason = reasonText();
  if (reason) return { text: reason, isReason: true };
  return { text: server ?? t`Failed to send`, isReason: false };
}
