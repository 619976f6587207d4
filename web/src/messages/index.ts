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
