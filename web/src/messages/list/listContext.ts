// What every group of a conversation's list needs from the view around it: which
// conversation it is, who reads it, and the view's handlers.
import { createContext, useContext } from "react";
import type { UploadOptions } from "../send/uploadService";
import type { Attachment, Message } from "../store/types";

export type ConversationRef = {
  /** The store's buffer key: the channel id, or the peer's user id in a direct conversation. */
  key: string;
  isDM: boolean;
  channelId: string | null;
  serverId: string | null;
  peerId: string | null;
  channelName?: string | null;
  /** The channel's type ("text", "announcement", …); null in a direct conversation. */
  channelType?: string | null;
  /** A thread post's id when the list shows a thread. */
  threadPostId?: string | null;
};

/** What removing one attachment came to (see `removeMessageAttachment`). */
export type RemoveAttachmentOutcome = { success: boolean; wouldEmptyMessage?: boolean; error?: string };

export type MessageHandlers = {
  navigateToDirectMessage: (userId: string) => void;
  navigateToUserProfile: (userId: string, username?: string | null) => void;
  handleMessageUserClick: (userId: string, username?: string | null) => void;
  handleViewProfileClick: (userId: string, username?: string | null) => void;
  scrollToMessage: (messageId: string) => void;
  handleSendMessageWithAttachment: (files: File[], text: string, replyToId: string | null, options?: UploadOptions, silent?: boolean) => Promise<void>;
  handleEditMessage: (messageId: string, text: string, keptUrls?: readonly string[] | null) => Promise<void>;
  handleDeleteMessage: (messageId: string) => Promise<void>;
  handleRemoveAttachment: (messageId: string, attachment: Attachment) => Promise<RemoveAttachmentOutcome | void>;
  handleReplyClick: (message: Message) => void;
  handleEditClick: (message: Message) => void;
  /** Pins the message, or unpins it when pinned; a failure is taken back and shown. */
  handlePinMessage: (message: Message) => Promise<void>;
  /** Saves the message, or unsaves it when saved; a failure is taken back and shown. */
  handleSaveMessage: (message: Message) => Promise<void>;
};

export type ListContextValue = {
  conversation: ConversationRef;
  currentUserId: string | null;
  handlers: MessageHandlers;
  /** The message highlighted after a jump, for 2 s. */
  highlightedId: string | null;
  /** Opens the profile card above the element (or mid-window without one). */
  openProfileCard: (userId: string, anchor?: Element | null) => void;
  /** Rows report their element so a jump finds them. */
  registerRow: (messageId: string, el: HTMLElement | null) => void;
};

export const ListContext = createContext<ListContextValue | null>(null);

export function useListContext(): ListContextValue {
  const ctx = useContext(ListContext);
  if (!ctx) throw new Error("useListContext outside a message list");
  return ctx;
}
