// Sending, uploading, editing and deleting in a direct conversation, with the page's own
// notices: a privacy refusal, a block (the notice replaces the composer) and the sent sound.
import { t } from "@lingui/core/macro";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { createLogger } from "../../core/logger";
import { authState } from "../../core/session/authState";
import {
  deleteMessage,
  editMessage,
  messageHasAttachments,
  sendMessage,
  uploadFiles,
  type MessageHandlers,
  type SendParams,
  type SendResult,
} from "../../messages";
import { showConfirm, showError, showErrorToast } from "../../ui/dialogs";
import { markDmBlockedBy } from "../friendState";

const log = createLogger("DirectMessage");

export const SENT_SOUND = "/sounds/message-sent.mp3";

export function playSentSound(): void {
  try {
    const audio = new Audio(SENT_SOUND);
    audio.volume = 0.5;
    void audio.play().catch((e: unknown) => log.warn("Audio play failed:", e));
  } catch (e) {
    log.warn("Audio play failed:", e);
  }
}

/** The send body of a direct message, filled with the sender and the time. */
export function dmSendParams(peerId: string, p: SendParams): SendParams {
  const me = authState.getState().user;
  return {
    ...p,
    channelId: null,
    serverId: null,
    isDirect: true,
    receiverId: peerId,
    senderId: me?.id,
    senderName: me?.name || me?.username || undefined,
    timestamp: new Date().toISOString(),
    replyToId: p.replyToId ?? null,
    suppressNotifications: !!p.suppressNotifications,
  };
}

/** What a finished send shows. */
export function afterDmSend(peerId: string, r: SendResult): void {
  if (r.success) return playSentSound();
  if (r.type === "dm_privacy_blocked") showErrorToast(r.error || t`This user's privacy settings don't allow direct messages from you.`);
  else if (r.type === "blocked_by_receiver") markDmBlockedBy(peerId);
  else void showError(t`Message Send Failed`, t`Failed to send message. Please try again.`);
}

export async function sendDm(peerId: string, p: SendParams, attachmentUrls: readonly string[] = []): Promise<SendResult> {
  const empty = !p.content.trim() && attachmentUrls.length === 0 && !p.stickerIds?.length && !p.externalStickers?.length;
  if (empty) return { success: false, error: "Empty message" };
  const r = await sendMessage(dmSendParams(peerId, p), attachmentUrls);
  afterDmSend(peerId, r);
  return r;
}

const reasonOr = (error: string | undefined, generic: string, fallback: string) => (error && error !== generic ? error : fallback);

export function dmHandlerOverrides(peerId: string, onSent: () => void): Partial<MessageHandlers> {
  return {
    handleSendMessageWithAttachment: async (files, text, replyToId, options, silent = false) => {
      try {
        const results = await uploadFiles(API_ENDPOINTS.FILES_UPLOAD_DM(peerId), files, options);
        for (const r of results) if (!r.url) showErrorToast(t`Couldn't attach ${r.file.name}`);
        const urls = results.filter((r) => r.url).map((r) => r.url as string);
        if (urls.length === 0 && !text.trim()) return;
        await sendDm(peerId, { content: text, replyToId, suppressNotifications: silent }, urls);
        onSent();
      } catch {
        void showError(t`Upload Failed`, t`Failed to upload file. Please try again.`);
      }
    },
    handleEditMessage: async (id, text, keptUrls) => {
      const keepsFiles = keptUrls ? keptUrls.length > 0 : messageHasAttachments(id, peerId);
      if (!text.trim() && !keepsFiles) return;
      const r = await editMessage(id, text, keptUrls, peerId);
      if (!r.success) void showError(t`Edit Failed`, reasonOr(r.error, "Edit failed", t`Failed to edit message. Please try again.`));
    },
    handleDeleteMessage: async (id) => {
      const answer = await showConfirm(t`Delete Message?`, t`Are you sure you want to delete this message?`, t`Delete`);
      if (!answer.isConfirmed) return;
      const r = await deleteMessage(id, peerId);
      if (!r.success) void showError(t`Delete failed`, reasonOr(r.error, "Delete failed", t`Couldn't delete that message.`));
    },
  };
}
