// The messages area: the message store and paging, read state and unread counts.
export * from "./store/types";
export { messageStore, MAX_CONCURRENT_SENDS, SEND_MAX_RETRIES, FETCH_PAGE_SIZE, MAX_VISIBLE, MAX_BUFFER, LRU_MAX_CHANNELS, type MessageStore } from "./store/messageStore";
export { messageState, getMessageState, useMessageState, useChannelBuffer, initialMessageFields, type MessageStateFields } from "./store/messageState";
export { compareMessages, sortMessages, timeOf } from "./store/channelBuffer";
export { enrichMessages, enrichMessage, placeholderAttachment } from "./store/messageFetch";
export { messageProcessors } from "./events";
export { messageHooks, setMessageHooks, type MessageHooks } from "./hooks";
export * as UnreadActions from "./unread/unreadActions";
export {
  markChannelAsRead,
  scheduleChannelAck,
  flushChannelAck,
  captureUnreadEntryMarker,
  getDmUnreadDisplayCount,
  getServerUnreadCount,
  resetReadState,
  sendChannelAcksOnUnload,
} from "./unread/unreadActions";
export { updateReadStatus, flushPendingAcks } from "./unread/messageReadAck";
export { startAutoAck } from "./unread/autoAck";
export { markUnread } from "./unread/markUnread";
export * from "./store/views";
export {
  sendMessage,
  retryMessage,
  editMessage,
  removeMessageAttachment,
  messageHasAttachments,
  deleteMessage,
  deleteMessagesBulk,
  cancelOptimisticMessage,
  sendFailureText,
  type SendParams,
  type SendResult,
  type SendFailure,
} from "./send/messageSend";
export { enqueue, createSendPromise, cancelPendingSends, getQueueStats, resetQueue } from "./send/messageQueue";
export { uploadFiles, type UploadResult, type UploadOptions } from "./send/uploadService";
export { checkComposerFiles, checkTrayFiles, attachPermissionNotice, isAllowedFileType, MAX_MESSAGE_FILE_BYTES } from "./send/fileChecks";
export { saveDraft, getDraft, clearDraft, clearAllDrafts, flushDrafts, replySnapshot, type Draft, type ReplySnapshot as DraftReplySnapshot } from "./send/drafts";
export { useAttachmentTray, AttachmentTray } from "./send/AttachmentTray";
export { ImageCropper, type ImageCropperProps } from "./send/ImageCropper";
export { startChatOverlay, stopChatOverlay, isChatOverlayEnabled, setChatOverlaySources } from "./overlayFeed";
export {
  MarkdownRenderer,
  toPlainText,
  parseInline,
  ALL_INLINE_RULES,
  prepareText,
  parseCount,
  type Surface,
  type MarkdownRendererProps,
  type ChannelResolver,
  type RoleResolver,
  type ChannelInfo,
  type RoleInfo,
  type PlainTextResolvers,
} from "./markup";
export { MessageBody, type MessageBodyProps } from "./body";
export { VirtualMessageList, type VirtualMessageListProps, type ListBannerState } from "./list/VirtualMessageList";
export { ListContext, useListContext, type ConversationRef, type MessageHandlers, type ListContextValue } from "./list/listContext";
export type { ListItem, MessageGroupData } from "./list/types";
export { requestScrollToMessage, SCROLL_TO_MESSAGE_EVENT, type ScrollToMessageDetail } from "./list/jump";
export { useMessageHandlers, type MessageHandlerOptions } from "./list/useMessageHandlers";
export { useLinkedJumpDone } from "./list/useLinkedJumpDone";
export { useBatchReactions } from "./list/useBatchReactions";
export { ChatInput, type ChatInputProps } from "./composer/ChatInput";
export { ConversationPane, type ConversationPaneProps } from "./pane/ConversationPane";
export { useDropZone, type DropZone } from "./composer/useDropZone";
export { DropOverlay } from "./composer/DropOverlay";
export { setMessageActionSlots, messageActionSlots, type MessageActionSlots } from "./list/actionSlots";
export { setComposerHooks, composerHooks, type ComposerHooks, type PlayingGame, type CustomEmoji, type FriendEntry } from "./composer/composerHooks";
export { resetTyping, useTypingUsers, typingText } from "./composer/typing";
export * from "./search";
export { PersonalEmojiManager, resetPersonalEmoji, useResolvedEmoji } from "./emoji";
export { fetchMissing as fetchMissingServerEmojis } from "./emoji";
