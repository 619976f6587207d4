// What the rest of the client may use of the notifications area.
export {
  DEFAULT_PREFERENCES,
  loadPreferences,
  loadPreferencesForSettings,
  notificationPrefsState,
  notificationState,
  resetNotificationPrefs,
  updatePreference,
  updatePreferences,
  useNotificationPrefs,
  type AdminDefaults,
  type CallPermission,
  type ChannelNotificationLevel,
  type DmPrivacy,
  type NotificationLevel,
  type NotificationPreferences,
} from "./store";
export {
  fetchInbox,
  inboxState,
  markAllInboxRead,
  markInboxEntryRead,
  onInboxEntryArrived,
  onInboxPageClosed,
  onInboxPageOpened,
  refreshInboxCount,
  removeInboxEntry,
  resetInbox,
  scheduleInboxCountRefresh,
  unreadCount,
  useInbox,
  type InboxEntry,
} from "./inboxState";
export {
  getAdminRestrictions,
  isChannelMuted,
  isServerMuted,
  loadAdminDefaults,
  loadChannelNotificationLevel,
  loadServerNotificationLevel,
  muteChannel,
  muteServer,
  setAdminDefaultsFromBulk,
  setServerNotificationLevel,
  setUserPrefsFromBulk,
  updateAdminDefaults,
  updateChannelNotificationLevel,
  useIsChannelMuted,
  useIsServerMuted,
  useNotificationStore,
  type MuteDuration,
} from "./notificationState";
export { notificationProcessors } from "./events";
export {
  getPermissionStatus,
  isPermissionGranted,
  openNotificationSettings,
  requestPermission,
  sendNotification,
  type NotificationRequest,
  type PermissionStatus,
} from "./notificationService";
export {
  DEFAULT_SOUND_URL,
  MAX_SOUND_BYTES,
  MAX_SOUND_SECONDS,
  getSoundPrefs,
  playNotificationSound,
  resetNotificationSounds,
  resetSound,
  setCustomSound,
  setSoundEnabled,
  type SoundKind,
} from "./notificationSounds";
export { checkPushPrompt, closePushPrompt } from "./pushPrompt";
export { PushPrompt } from "./PushPrompt";
export { enablePushNotifications, isWebPushSupported, onNotificationClick, registerServiceWorker, startWebPush, stopWebPush, subscribeToPush } from "./webPush";
