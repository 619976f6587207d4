// The message store's operations and constants under one import.
import { FETCH_PAGE_SIZE, LRU_MAX_CHANNELS, MAX_BUFFER, MAX_VISIBLE, findInAllSegments } from "./channelBuffer";
import * as actions from "./messageActions";
import * as fetch from "./messageFetch";
import * as reply from "./messageReply";

export { FETCH_PAGE_SIZE, MAX_VISIBLE, MAX_BUFFER, LRU_MAX_CHANNELS };
export const MAX_CONCURRENT_SENDS = 5;
export const SEND_MAX_RETRIES = 3;

export const messageStore = {
  FETCH_PAGE_SIZE,
  MAX_VISIBLE,
  MAX_BUFFER,
  LRU_MAX_CHANNELS,
  MAX_CONCURRENT_SENDS,
  SEND_MAX_RETRIES,
  // Buffers and the open conversation
  ensureBuffer: actions.ensureBuffer,
  getBuffer: actions.getBuffer,
  setActiveChannel: actions.setActiveChannel,
  clearActiveChannel: actions.clearActiveChannel,
  removeBuffer: actions.removeBuffer,
  invalidateChannel: actions.invalidateChannel,
  clearAllMessages: actions.clearAllMessages,
  // Paging
  fetchInitialMessages: fetch.fetchInitialMessages,
  fetchOlderMessages: fetch.fetchOlderMessages,
  fetchNewerMessages: fetch.fetchNewerMessages,
  prefetchOlderToBuffer: fetch.prefetchOlderToBuffer,
  prefetchNewerToBuffer: fetch.prefetchNewerToBuffer,
  fetchNewerOnReconnect: fetch.fetchNewerOnReconnect,
  forceRefreshMessages: fetch.forceRefreshMessages,
  jumpToMessageFetch: fetch.jumpToMessageFetch,
  // Realtime changes
  receiveRealtimeMessage: actions.receiveRealtimeMessage,
  updateRealtimeMessage: actions.updateRealtimeMessage,
  deleteRealtimeMessage: actions.deleteRealtimeMessage,
  bulkRemoveMessages: actions.bulkRemoveMessages,
  addReaction: actions.addReaction,
  removeReaction: actions.removeReaction,
  removeAllReactionsFromMessage: actions.removeAllReactionsFromMessage,
  removeEmojiReactionsFromMessage: actions.removeEmojiReactionsFromMessage,
  // Lookups
  findInAllSegments,
  getLastMessageId: actions.getLastMessageId,
  generateTempId: actions.generateTempId,
  // Scroll, reply target, viewers, gap
  saveScrollPosition: actions.saveScrollPosition,
  getScrollPosition: actions.getScrollPosition,
  clearScrollPosition: actions.clearScrollPosition,
  setReplyingTo: actions.setReplyingTo,
  getReplyMessage: actions.getReplyMessage,
  markViewing: actions.markViewing,
  isViewing: actions.isViewing,
  viewingChannels: actions.viewingChannels,
  clearViewing: actions.clearViewing,
  dismissGap: actions.dismissGap,
  // Replied-to messages
  fetchReplyMessage: reply.fetchReplyMessage,
  cleanupReplyMessages: reply.cleanupReplyMessages,
  markReplyParentGone: reply.markReplyParentGone,
  // For the send path and the message list
  enrichMessages: fetch.enrichMessages,
  addOptimisticMessage: actions.addOptimisticMessage,
  restoreMessage: actions.restoreMessage,
  findLoadedMessage: actions.findLoadedMessage,
  reportListPosition: fetch.reportListPosition,
  evictBuffers: actions.evictBuffers,
} as const;

export type MessageStore = typeof messageStore;
