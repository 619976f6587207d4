// The conversation view's handlers for its list and composer.
import { useMemo } from "react";
import { useNavigate } from "react-router";
import { authState } from "../../core/session/authState";
import { deleteMessage, editMessage, removeMessageAttachment, sendMessage } from "../send/messageSend";
import { uploadFiles } from "../send/uploadService";
import { setReplyingTo } from "../store/messageActions";
import type { Message } from "../store/types";
import { requestScrollToMessage } from "./jump";
import type { ConversationRef, MessageHandlers } from "./listContext";

export type MessageHandlerOptions = {
  conversation: ConversationRef;
  /** Hands a message to the composer's edit state. */
  onEdit: (message: Message) => void;
};

const uploadPath = (c: ConversationRef) =>
  c.isDM ? `/files/upload/dm/${encodeURIComponent(c.peerId ?? "")}` : `/files/upload/channel/${encodeURIComponent(c.serverId ?? "")}/${encodeURIComponent(c.channelId ?? "")}`;

export function useMessageHandlers({ conversation, onEdit }: MessageHandlerOptions): MessageHandlers {
  const navigate = useNavigate();
  return useMemo<MessageHandlers>(() => {
    const c = conversation;
    const toDm = (userId: string) => {
      if (userId !== authState.getState().user?.id) void navigate(`/dm/${encodeURIComponent(userId)}`);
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
      handleSendMessageWithAttachment: async (files, text, replyToId, options) => {
        const results = await uploadFiles(uploadPath(c), files, options);
        const urls = results.filter((r) => r.url).map((r) => r.url as string);
        if (urls.length === 0 && !text.trim()) return;
        await sendMessage({ content: text, channelId: c.channelId, serverId: c.serverId, isDirect: c.isDM, receiverId: c.peerId, replyToId }, urls);
      },
      handleEditMessage: async (id, text, keptUrls) => {
        await editMessage(id, text, keptUrls, c.key);
      },
      handleDeleteMessage: async (id) => {
        await deleteMessage(id, c.key);
      },
      handleRemoveAttachment: async (id, attachment) => {
        if (attachment.url) await removeMessageAttachment(id, attachment.url, c.key);
      },
      handleReplyClick: (m) => setReplyingTo(m),
      handleEditClick: (m) => onEdit(m),
    };
  }, [conversation, onEdit, navigate]);
}
