// What the rest of the client may use of the notifications area.
export {
  DEFAULT_PREFERENCES,
  loadPreferences,
  loadPreferencesForSettings,
  notificationPrefsState,
  resetNotificationPrefs,
  updatePreference,
  updatePreferences,
  useNotificationPrefs,
  type CallPermission,
  type DmPrivacy,
  type NotificationPreferences,
} from "./store";
