// Test builds only: presence, profiles, notes and the member list, for the browser tests.
import { serverStoreState } from "../servers";
import { allPresence, fetchUserProfile, getUserNote, liveUpdateTimes, saveUserNote, setDmPageHooks, MemberActions } from "../social";
import { registerTestHook } from "./testHooks";

function members() {
  const s = serverStoreState.getState();
  return {
    items: s.memberListItems,
    groups: s.memberListGroups,
    totalItems: s.memberListTotalItems,
    range: s.memberListRange,
    loading: s.isLoadingMemberList,
    failed: s.memberListFailed,
    serverId: s.memberListServerId,
    onlineCount: s.onlineCount,
    totalMembers: s.totalMembers,
  };
}

export function registerSocialTestHooks(): void {
  registerTestHook("presence", {
    users: () => allPresence(),
    updatedAt: liveUpdateTimes,
  });
  registerTestHook("members", { state: members, kick: MemberActions.kickMember });
  registerTestHook("profiles", { fetch: fetchUserProfile, note: getUserNote, saveNote: saveUserNote });
  // A game view standing in for the one still to come: it keeps the sessions it is given.
  const opened: unknown[] = [];
  registerTestHook("gameView", {
    standIn: () => setDmPageHooks({ openGameSession: (session) => void opened.push(session) }),
    opened: () => opened,
  });
}
