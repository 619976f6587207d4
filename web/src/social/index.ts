export { requestMemberList, requestServerMembers, subscribeMemberRange, unsubscribeMemberList } from "./gateway";
export { socialProcessors } from "./events";
export {
  presenceState,
  usePresenceStore,
  usePresence,
  presenceIn,
  allPresence,
  replacePresence,
  liveUpdateTimes,
  updatePresence,
  setPresenceBatch,
  seedPresence,
  applyRosterPresence,
  resyncPresenceSnapshot,
  presenceFromMemberRows,
  getPresence,
  isOnline,
  resetPresence,
  resolveStatus,
  userStatus,
  setPresenceMemberRows,
  type Presence,
  type PresenceSeed,
} from "./presenceState";
export { startIdleDetection, stopIdleDetection } from "./idleDetection";
export { fetchUserProfile, getCachedProfile, invalidateProfile, clearProfileCache, type UserProfile } from "./userProfileCache";
export { loadNotes, getUserNote, saveUserNote, updateNoteFromEvent, resetNotes, useUserNote } from "./userNoteState";
export { MemberActions, requestMemberRange, subscribedMemberRange, resetMemberList, kickMember, banUserFromServer, unbanUserFromServer } from "./memberActions";
export { resetMemberProc } from "./memberProc";
export { UserAvatar } from "./UserAvatar";
export { generatedAvatar } from "../ui/generatedAvatar";
export { setUserPanelSlots } from "./panel/UserInfoPanel";
export { STATUS_LABELS } from "./statusLabels";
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
export {
  openProfileCard,
  closeProfileCard,
  useProfileCardRequest,
  resetProfileCard,
  profileCardState,
  type ProfileCardRequest,
  type CardUser,
  type CardRect,
} from "./profileCardState";
export { ProfileCardHost } from "./card/ProfileCard";
export { UserInfoPanel, resetUserPanel } from "./panel/UserInfoPanel";
export { ServerProfileDialog, ServerProfileDialogHost, type ServerProfileDialogProps } from "./serverProfile/ServerProfileDialog";
export { openServerProfile, closeServerProfile, resetServerProfile, type ServerProfileRequest } from "./serverProfile/serverProfileState";
export { offerDmDrag } from "./dm/dmDrag";
export { openReportUserDialog } from "./dm/ReportUserDialog";
export { setDmPageHooks, type DmPageHooks } from "./dm/dmPageHooks";
export { FriendsPanel, type FriendsPanelProps } from "./home/FriendsPanel";
export { setHomeSources, homeSources, DM_SERVER_KEY, type HomeSources, type HomeVoiceState, type HomeVoiceStates } from "./home/homeSources";
export { safeProfileColor, bannerFill, safeLinkUrl } from "./profileLook";
export { pictureUrl } from "./UserAvatar";
export { ProfileLinks, type ProfileLink } from "./ProfileLinks";
export { ServerMemberPanel } from "./MemberList";
