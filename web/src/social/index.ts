export { requestMemberList, requestServerMembers, subscribeMemberRange, unsubscribeMemberList } from "./gateway";
export { socialProcessors } from "./events";
export {
  presenceState,
  usePresenceStore,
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
export { STATUS_LABELS } from "./statusLabels";
