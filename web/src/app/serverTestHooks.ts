// Test builds only: the server, permission, role and time-out stores and their actions.
import {
  CategoryActions,
  ChannelActions,
  PermissionStore,
  RoleStore,
  ServerActions,
  formatTimeoutRemaining,
  memberTimeoutState,
  permissionState,
  resolveChannelForServer,
  roleStore,
  serverStoreState,
  setNavigationFunction,
  PERMISSIONS,
  computePermissions,
  hasPermission,
  normaliseSeed,
  serverScreeningState,
  railState,
} from "../servers";
import { serverPermissionData } from "../servers/usePermissions";
import { timeoutRemainingSeconds } from "../servers/memberTimeoutState";
import { registerTestHook } from "./testHooks";

// Sets and functions do not cross page.evaluate; a snapshot gives plain data.
function snapshot() {
  const s = serverStoreState.getState();
  return {
    servers: s.servers,
    channels: s.channels,
    serverChannels: s.serverChannels,
    serverCategories: s.serverCategories,
    currentServer: s.currentServer,
    currentChannel: s.currentChannel,
    myMemberData: s.myMemberData,
    unreadCounts: s.unreadCounts,
    serverUnreadTotals: s.serverUnreadTotals,
    dmUnreadCounts: s.dmUnreadCounts,
    mentionCounts: s.mentionCounts,
    localReadMessageIds: s.localReadMessageIds,
    readStatesHydrated: s.readStatesHydrated,
    loadedServers: [...s._loadedServers],
    isCreatingChannel: s.isCreatingChannel,
    error: s.error,
  };
}

export function registerServerTestHooks(): void {
  const navigations: string[] = [];
  registerTestHook("servers", {
    state: snapshot,
    store: serverStoreState,
    actions: ServerActions,
    channels: ChannelActions,
    categories: CategoryActions,
    resolveChannelForServer,
    /** Records navigations instead of leaving the page (the routed root sets its own). */
    recordNavigation: () => setNavigationFunction((path) => void navigations.push(path)),
    navigations: () => navigations,
  });
  registerTestHook("permissions", {
    ...PermissionStore,
    store: permissionState,
    PERMISSIONS,
    computePermissions,
    hasPermission,
    normaliseSeed,
    serverPermissionData,
    state: () => {
      const s = permissionState.getState();
      return { seeds: s.permissionSeeds, userPermissions: s.userPermissions, version: s._permCacheVersion };
    },
  });
  registerTestHook("roles", { ...RoleStore, store: roleStore, state: () => roleStore.getState() });
  registerTestHook("timeouts", {
    state: () => memberTimeoutState.getState(),
    remaining: (serverId: string) => timeoutRemainingSeconds(serverId),
    format: formatTimeoutRemaining,
  });
  registerTestHook("screening", { state: () => serverScreeningState.getState() });
  registerTestHook("rail", { state: () => railState.getState() });
}
