// Sign-out and user change: the area's stores as a fresh page has them. The open channel,
// the rights, the roles and the time-outs go too, since a sign-out keeps the page.
import { clearAllData } from "./serverActions";
import { forgetVisitedChannels } from "./navigation";
import { cancelMemberRefresh } from "./permissionProc";
import { resetPermissionState } from "./permissionState";
import { resetRoleStore } from "./roleStore";
import { resetMemberTimeouts } from "./memberTimeoutState";
import { categoryPendingNonces, channelPendingNonces, serverPendingNonces } from "./serverStoreState";

export function resetServerArea(): void {
  clearAllData();
  forgetVisitedChannels();
  cancelMemberRefresh();
  resetPermissionState();
  resetRoleStore();
  resetMemberTimeouts();
  for (const set of [serverPendingNonces, channelPendingNonces, categoryPendingNonces]) set.clear();
}
