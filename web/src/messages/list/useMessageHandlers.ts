// The conversation view's handlers for its list and composer: navigation, sending with
// files, editing, deleting, removing attachments, pinning and saving, each with its
// confirmation and its failure notice.
import { useMemo } from "react";
import { useNavigate } from "react-router";
import { t } from "@lingui/core/macro";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { authState } from "../../core/session/authState";
import { showConfirm, showError } from "../../ui/dialogs";
import { isSaved, saveMessage, unsaveMessage, type SavedMessage } from "../search/savedMessagesState";
import { deleteMessage, editMessage, messageHasAttachments, removeMessageAttachment, sendMessage, type SendParams, type SendResult } from "../send/messageSend";
import { uploadFiles } from "../send/uploadService";
import { requestComposerFocus } from "../composer/composerFocus";
import { setReplyingTo } from "../store/messageActions";
import { isPinnedNow, pinStore } from "../store/pinStore";
import type { Attachment, Message } from "../store/types";
import { requestScrollToMessage } from "./jump";
import type { ConversationRef, MessageHandlers } from "./listContext";

export type MessageHandlerOptions = {
  conversation: ConversationRef;
  /** Hands a message to the composer's edit state. */
  onEdit: (message: Message) => void;
  /** Sends a message with its uploaded files; the view around may read the result. */
  send?: SendWith;
};

export type SendWith = (params: SendParams, attachmentUrls?: readonly string[]) => Promise<SendResult>;

const uploadPath = (c: ConversationRef) =>
  c.isDM ? API_ENDPOINTS.FILES_UPLOAD_DM(c.peerId ?? "") : API_ENDPOINTS.FILES_UPLOAD_CHANNEL(c.serverId ?? "", c.channelId ?? "");

// The send module's own fallbacks mean the server gave no reason.
const serverReason = (error: string | undefined, fallback: string) => (error && error !== fallback ? error : null);

/** Deletes at once (the asking is done); a failure brings the message back and says so. */
async function deleteNow(id: string, key: string): Promise<void> {
  const result = await deleteMessage(id, key);
  if (!result.success) void showError(t`Delete failed`, t`Couldn't delete message. Try again.`);
}

/** What a save records: a direct message keeps the other person's id as its channel and has no server. */
export function savedRecordOf(m: Message, c: ConversationRef): SavedMessage {
  return {
    messageId: m.id,
    channelId: (c.isDM ? c.peerId : c.channelId) ?? "",
    ...(c.isDM ? {} : { serverId: c.serverId }),
    content: m.content ?? "",
    authorId: m.senderId ?? null,
    authorName: m.senderName ?? m.author?.displayName ?? m.author?.username ?? null,
    authorAvatar: m.senderAvatar ?? m.author?.avatarUrl ?? null,
  };
}

export function createMessageHandlers(c: ConversationRef, navigate: (path: string) => unknown, onEdit: (m: Message) => void, send: SendWith = sendMessage): MessageHandlers {
  const toDm = (userId: string) => {
    if (!userId || userId === authState.getState().user?.id) return;
    const failed = () => void showError(t`Navigation Error`, t`Couldn't open this conversation. Try again.`);
    try {
      const r = navigate(`/dm/${encodeURIComponent(userId)}`);
      if (r instanceof Promise) r.catch(failed);
    } catch {
      failed();
    }
  };
  const toProfile = (_userId: string, username?: string | null) => {
    if (username) void navigate(`/profile/${encodeURIComponent(username)}`);
  };
  return {
    navigateToDirectMessage: toDm,
    navigateToUserProfile: toProfile,
    handleMessageUserClick: toProfile,
    handleViewProfileClick: toProfile,
    scrollToMessage: (id) => requestScrollToMessage(c.key, id),
    handleSendMessageWithAttachment: async (files, text, replyToId, options, silent = false) => {
      try {
        const results = await uploadFiles(uploadPath(c), files, options);
        for (const r of results) if (!r.url && r.error) void showError(t`Couldn't attach ${r.file.name}`, r.error);
        const urls = results.filter((r) => r.url).map((r) => r.url as string);
        if (urls.length === 0 && !text.trim()) return;
        await send({ content: text, channelId: c.channelId, serverId: c.serverId, isDirect: c.isDM, receiverId: c.peerId, replyToId, suppressNotifications: silent }, urls);
      } catch {
        void showError(t`Upload failed`, t`Couldn't upload your file. Check your connection and try again.`);
      }
    },
    handleEditMessage: async (id, text, keptUrls) => {
      const keepsFiles = keptUrls ? keptUrls.length > 0 : messageHasAttachments(id, c.key);
      // Nothing would be left: the editor just closes.
      if (!text.trim() && !keepsFiles) return;
      const result = await editMessage(id, text, keptUrls, c.key);
      if (!result.success) void showError(t`Edit failed`, serverReason(result.error, "Edit failed") ?? t`Couldn't edit your message. Try again.`);
    },
    handleDeleteMessage: async (id) => {
      const answer = await showConfirm(t`Delete Message`, t`Are you sure you want to delete this message? This action cannot be undone.`, t`Delete`);
      if (answer.isConfirmed) await deleteNow(id, c.key);
    },
    handleRemoveAttachment: async (id: string, attachment: Attachment) => {
      const label = attachment.filename || t`this attachment`;
      const ask = await showConfirm(t`Remove attachment`, t`Remove ${label} from this message? The file is deleted and cannot be recovered.`, t`Remove`);
      if (!ask.isConfirmed) return;
      const result = attachment.url ? await removeMessageAttachment(id, attachment.url, c.key) : { success: false, error: undefined };
      if (result.success) return;
      if ("wouldEmptyMessage" in result && result.wouldEmptyMessage) {
        const whole = await showConfirm(
          t`Delete message`,
          t`That is the only thing in this message, so removing it would leave nothing behind. Delete the whole message instead?`,
          t`Delete`,
        );
        if (whole.isConfirmed) await deleteNow(id, c.key);
        return;
      }
      void showError(t`Couldn't remove attachment`, serverReason(result.error, "Edit failed") ?? t`Please try again.`);
    },
    handleReplyClick: (m) => {
      setReplyingTo(m);
      requestComposerFocus(c.key);
    },
    handleEditClick: (m) => onEdit(m),
    handlePinMessage: async (m) => {
      const channelId = c.channelId;
      if (c.isDM || !channelId) return;
      try {
        if (isPinnedNow(channelId, m)) await pinStore.unpinMessage(channelId, m.id, c.serverId);
        else await pinStore.pinMessage(channelId, m, c.serverId);
      } catch {
        void showError(t`Pin failed`, t`Couldn't update pin. Try again.`);
      }
    },
    handleSaveMessage: async (m) => {
      try {
        if (isSaved(m.id)) await unsaveMessage(m.id);
        else await saveMessage(savedRecordOf(m, c));
      } catch {
        void showError(t`Save failed`, t`Couldn't update your saved messages. Try again.`);
      }
    },
  };
}

export function useMessageHandlers({ conversation, onEdit, send }: MessageHandlerOptions): MessageHandlers {
  const navigate = useNavigate();
  return useMemo(() => createMessageHandlers(conversation, navigate, onEdit, send), [conversation, onEdit, navigate, send]);
}
