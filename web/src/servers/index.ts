// The servers area: server, channel and category state, the user's rights and roles.
export * from "./types";
export {
  serverStoreState,
  useServerStore,
  getServerState,
  initialServerFields,
  serverPendingNonces,
  channelPendingNonces,
  categoryPendingNonces,
  type ServerStoreFields,
} from "./serverStoreState";
export { ServerActions, clearAllData, initializeWithPersistedData, setCurrentServer, createServer, joinServerByInvite, leaveServer, deleteServer, updateServer } from "./serverActions";
export { ChannelActions, setCurrentChannel, fetchChannels, createChannel, updateChannel, deleteChannel } from "./channelActions";
export { CategoryActions } from "./categoryActions";
export {
  setNavigationFunction,
  navigateTo,
  navigateToApp,
  navigateToServerChannel,
  onChannelNotificationClick,
  resolveChannelForServer,
  getLastVisitedChannels,
  saveLastVisitedChannel,
} from "./navigation";
export { hydrateServerEntry, registerReadyProcessors } from "./readyProc";
export { serverProcessors } from "./events";
export { serverHooks, setServerHooks, type ServerHooks } from "./hooks";
export { setChannelViewHooks, type ChannelMute } from "./channel/channelHooks";
export { setServerPageParts, type ServerPageParts } from "./pageParts";
export * from "./permissions";
export * as PermissionStore from "./permissionState";
export { permissionState, usePermissionState, checkPermission, getUserPermissions, resetPermissionState } from "./permissionState";
export * as RoleStore from "./roleStore";
export { roleStore, useRoleStore, resetRoleStore } from "./roleStore";
export { memberTimeoutState, setMyTimeout, refreshMyTimeout, useMyTimeoutRemaining, formatTimeoutRemaining, resetMemberTimeouts } from "./memberTimeoutState";
export { useServerPermissions, usePermission, useAnyServerPermission, useCanOpenServerSettings, SERVER_SETTINGS_PERMISSIONS } from "./usePermissions";
export { installPermissionDiagnostics } from "./permissionDiagnostics";
export { cancelMemberRefresh } from "./permissionProc";
export { resetServerArea } from "./reset";
export { setActiveServer } from "./gateway";
export { channelResolver, roleResolver, channelByIdOrName, resolverVersion, useResolverVersion, type ResolvedChannel, type ResolvedRole } from "./resolvers";
export { ServerList, openServerFromRail, clearsCurrentServer } from "./rail/ServerList";
export { ServerMenuItems } from "./rail/ServerMenuItems";
export { ServerModal } from "./rail/ServerModal";
export { railOrder, railState, startRailOrder, resetRailState, useRailLayout } from "./rail/railState";
export { setRailHooks, type RailConversation } from "./rail/railHooks";
export { formatJoinError, inviteCodeFrom, inviteLink } from "./invite/inviteCodes";
export { openInviteDialog, type InviteDialogRequest } from "./invite/inviteDialog";
export { ServerDiscovery } from "./discovery/ServerDiscovery";
export { serverScreeningState, ScreeningActions, resetScreening, needsScreening, useScreeningStatus } from "./screening/screeningState";
export { ScreeningGate, showsScreeningGate } from "./screening/ScreeningGate";
export { default as InvitePage } from "./invite/InvitePage";
