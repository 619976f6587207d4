export { requestMemberList, requestServerMembers, subscribeMemberRange, unsubscribeMemberList } from "./gateway";
export { socialProcessors } from "./events";
export * from "./friendTypes";
export {
  friendState,
  getFriendState,
  useFriendStore,
  pendingNonces,
  setFriendHooks,
  initialFriendFields,
  getFriends,
  getPendingRequests,
  getSentRequests,
  getBlockedUsers,
  searchUsers,
  sendFriendRequest,
  acceptFriendRequest,
  rejectFriendRequest,
  cancelFriendRequest,
  removeFriend,
  blockUser,
  unblockUser,
  getFriendshipStatus,
  getMutualFriends,
  getMutualServers,
  getConversations,
  deleteDmConversation,
  loadAllRelationships,
  initializeFriendsData,
  updateConversationLastMessage,
  applyDmConversationDeletion,
  resetFriendState,
  getDmBlockState,
  markDmBlockedBy,
  clearDmBlockedBy,
  pageHasMore,
  type FriendFields,
  type FriendStore,
  type FriendHooks,
} from "./friendState";
export { conversationPreview } from "./conversationPreview";
export { activeDmState, getActiveDmUserId, setActiveDmUserId, resetActiveDm, useActiveDmUserId, pathShowsDm } from "./activeDm";
export * from "./relationshipQueries";
export { useDMSearch, createDmSearch, fetchDmSearch, type DmSearchResults, type DmSearchView } from "./useDMSearch";
