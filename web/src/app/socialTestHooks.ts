// Test builds only: presence, profiles, notes and the member list, for the browser tests.
import { serverStoreState } from "../servers";
import { fetchUserProfile, getUserNote, presenceState, saveUserNote, MemberActions } from "../social";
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
    users: () => presenceState.getState().users,
    updatedAt: () => presenceState.getState().updatedAt,
  });
  registerTestHook("members", { state: members, kick: MemberActions.kickMember });
  registerTestHook("profiles", { fetch: fetchUserProfile, note: getUserNote, saveNote: saveUserNote });
}
