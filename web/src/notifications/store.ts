// The user's notification preferences, loaded after sign-in and by the settings tabs that show
// them and changed one key at a time from those tabs; and, in the same store, the levels,
// mutes and server defaults the platform applies when it decides what to push.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { t } from "@lingui/core/macro";
import { apiFetch } from "../core/api/apiFetch";
import { API_ENDPOINTS } from "../core/api/endpoints";
import { createLogger } from "../core/logger";
import { showErrorToast } from "../ui/dialogs";

const log = createLogger("NotificationPrefs");

export type DmPrivacy = "everyone" | "server_members" | "friends_only";
export type CallPermission = "friends_only" | "nobody";

export type NotificationPreferences = {
  globalMuted: boolean;
  mobilePush: boolean;
  suppressEveryone: boolean;
  suppressRoles: boolean;
  callPermission: CallPermission | (string & {});
  dmPrivacy: DmPrivacy | (string & {});
};

export const DEFAULT_PREFERENCES: NotificationPreferences = {
  globalMuted: false,
  mobilePush: true,
  suppressEveryone: false,
  suppressRoles: false,
  callPermission: "friends_only",
  dmPrivacy: "friends_only",
};

export type NotificationLevel = "all" | "mentions" | "nothing";
export type ChannelNotificationLevel = NotificationLevel | "inherit";
/** A server's defaults chosen by its administrators. */
export type AdminDefaults = { defaultLevel?: string; suppressEveryone?: boolean; suppressRoles?: boolean; [key: string]: unknown };

export type NotificationPrefsFields = {
  preferences: NotificationPreferences;
  isLoading: boolean;
  error: string | null;
  /** Single-key changes still on their way. */
  saving: number;
  serverPreferences: Record<string, string>;
  channelPreferences: Record<string, string>;
  adminDefaults: Record<string, AdminDefaults>;
  _loadingAdminDefaults: Record<string, true>;
  serverMemberCounts: Record<string, number>;
  /** ISO time until which it is muted, or null. */
  serverMuteExpiry: Record<string, string | null>;
  channelMuteExpiry: Record<string, string | null>;
};
export type NotificationFields = NotificationPrefsFields;

const initial = (): NotificationPrefsFields => ({
  preferences: { ...DEFAULT_PREFERENCES },
  isLoading: false,
  error: null,
  saving: 0,
  serverPreferences: {},
  channelPreferences: {},
  adminDefaults: {},
  _loadingAdminDefaults: {},
  serverMemberCounts: {},
  serverMuteExpiry: {},
  channelMuteExpiry: {},
});

export const notificationState = createStore<NotificationPrefsFields>()(initial);
export const notificationPrefsState = notificationState;

export function useNotificationPrefs<T>(select: (s: NotificationPrefsFields) => T): T {
  return useStore(notificationState, select);
}

// Bumped by every reset: answers to requests made before it belong to the previous account.
let generation = 0;
export const storeGeneration = (): number => generation;

/** Preferences, levels, mutes and server defaults back to the start. Run at sign-out. */
export function resetNotificationPrefs(): void {
  generation += 1;
  notificationState.setState(initial(), true);
}

type Result = { success: boolean; error?: string };
type Answer = { success?: boolean; preferences?: Partial<NotificationPreferences> };

const message = (e: unknown) => (e instanceof Error ? e.message : String(e));

export async function loadPreferences(): Promise<Result> {
  const at = generation;
  notificationPrefsState.setState({ isLoading: true, error: null });
  try {
    const res = await apiFetch<Answer>(API_ENDPOINTS.NOTIFICATIONS_PREFERENCES);
    if (at !== generation) return { success: true };
    if (res?.preferences && typeof res.preferences === "object") {
      notificationPrefsState.setState({ preferences: { ...DEFAULT_PREFERENCES, ...res.preferences } });
    }
    notificationPrefsState.setState({ isLoading: false });
    return { success: true };
  } catch (e) {
    if (at === generation) notificationPrefsState.setState({ isLoading: false, error: message(e) });
    return { success: false, error: message(e) };
  }
}

export async function updatePreferences(changes: Partial<NotificationPreferences>): Promise<Result> {
  const at = generation;
  try {
    await apiFetch(API_ENDPOINTS.NOTIFICATIONS_PREFERENCES, { method: "PUT", body: changes });
    if (at === generation) notificationPrefsState.setState((s) => ({ preferences: { ...s.preferences, ...changes } }));
    return { success: true };
  } catch (e) {
    return { success: false, error: message(e) };
  }
}

/** The settings tabs' load: a failure is shown. */
export async function loadPreferencesForSettings(): Promise<void> {
  const r = await loadPreferences();
  if (!r.success) {
    log.warn("Failed to load notification preferences:", r.error);
    showErrorToast(t`Failed to load notification preferences`);
  }
}

/**
 * One key, shown changed at once and sent alone; a failed save puts the old value back
 * unless the key was changed again meanwhile.
 */
export async function updatePreference<K extends keyof NotificationPreferences>(key: K, value: NotificationPreferences[K]): Promise<boolean> {
  const before = notificationPrefsState.getState().preferences[key];
  const at = generation;
  notificationPrefsState.setState((s) => ({ preferences: { ...s.preferences, [key]: value }, saving: s.saving + 1 }));
  const r = await updatePreferences({ [key]: value } as Partial<NotificationPreferences>);
  if (at !== generation) return r.success;
  notificationPrefsState.setState((s) => {
    const rolledBack = !r.success && s.preferences[key] === value;
    return { saving: Math.max(0, s.saving - 1), ...(rolledBack ? { preferences: { ...s.preferences, [key]: before } } : {}) };
  });
  if (!r.success) {
    log.warn("Failed to update preference:", key, r.error);
    showErrorToast(t`Failed to update preference`);
  }
  return r.success;
}
