// Notification levels per server and channel, mutes with their expiry and the servers'
// administrator defaults. The platform applies them when it decides what to push; the client
// keeps them for the settings pages, the mute menus and the composer.
import { useStore } from "zustand";
import { apiFetch } from "../core/api/apiFetch";
import { API_ENDPOINTS } from "../core/api/endpoints";
import { pathSegment } from "../core/api/paths";
import { createLogger } from "../core/logger";
import { notificationState, storeGeneration, type AdminDefaults, type ChannelNotificationLevel, type NotificationFields, type NotificationLevel } from "./store";

const log = createLogger("NotificationLevels");

export type MuteDuration = "15m" | "1h" | "3h" | "8h" | "24h" | "permanent" | "unmute";
export type Outcome = { success: boolean; error?: string };

const DAY_MS = 24 * 60 * 60 * 1000;

const message = (e: unknown) => (e instanceof Error ? e.message : String(e));
const isObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === "object" && !Array.isArray(v);
const get = () => notificationState.getState();

const serverPath = (serverId: string) => `${API_ENDPOINTS.NOTIFICATIONS}/server/${pathSegment(serverId)}`;
const channelPath = (channelId: string) => `${API_ENDPOINTS.NOTIFICATIONS}/channel/${pathSegment(channelId)}`;
const defaultsPath = (serverId: string) => `${API_ENDPOINTS.ADMIN_NOTIFICATIONS}/server/${pathSegment(serverId)}/defaults`;

export function useNotificationStore<T = NotificationFields>(select?: (s: NotificationFields) => T): T {
  return useStore(notificationState, select ?? ((s) => s as unknown as T));
}

export async function setServerNotificationLevel(serverId: string, level: NotificationLevel): Promise<Outcome> {
  const at = storeGeneration();
  try {
    await apiFetch(serverPath(serverId), { method: "PUT", body: { level } });
    if (at === storeGeneration()) notificationState.setState((s) => ({ serverPreferences: { ...s.serverPreferences, [serverId]: level } }));
    return { success: true };
  } catch (e) {
    log.warn("Failed to set server notification level:", e);
    return { success: false, error: message(e) };
  }
}

export async function updateChannelNotificationLevel(channelId: string, level: ChannelNotificationLevel): Promise<Outcome> {
  const at = storeGeneration();
  try {
    await apiFetch(channelPath(channelId), { method: "PUT", body: { level } });
    if (at === storeGeneration()) notificationState.setState((s) => ({ channelPreferences: { ...s.channelPreferences, [channelId]: level } }));
    return { success: true };
  } catch (e) {
    log.warn("Failed to set channel notification level:", e);
    return { success: false, error: message(e) };
  }
}

/** The level comes with the initial state; nothing to ask. */
export async function loadServerNotificationLevel(serverId: string): Promise<Outcome> {
  const level = get().serverPreferences[serverId];
  if (level !== undefined) log.debug("Server notification level", serverId, level);
  return { success: true };
}

export async function loadChannelNotificationLevel(channelId: string): Promise<Outcome & { level: string }> {
  return { success: true, level: get().channelPreferences[channelId] ?? "inherit" };
}

function clearLoading(ids: readonly string[]): void {
  notificationState.setState((s) => {
    const marks = { ...s._loadingAdminDefaults };
    for (const id of ids) delete marks[id];
    return { _loadingAdminDefaults: marks };
  });
}

/** Each requested server's defaults, in parallel; without `force`, known or running ones are skipped. */
export async function loadAdminDefaults(serverIds: readonly string[], force = false): Promise<Outcome> {
  const at = storeGeneration();
  try {
    const s = get();
    const wanted = [...new Set(serverIds)].filter((id) => force || (!Object.hasOwn(s.adminDefaults, id) && !s._loadingAdminDefaults[id]));
    if (!wanted.length) return { success: true };
    notificationState.setState((now) => ({ _loadingAdminDefaults: { ...now._loadingAdminDefaults, ...Object.fromEntries(wanted.map((id) => [id, true as const])) } }));
    const answers = await Promise.all(
      wanted.map(async (id) => {
        try {
          const res = await apiFetch<{ defaults?: unknown }>(defaultsPath(id));
          return isObject(res?.defaults) ? ([id, res.defaults as AdminDefaults] as const) : null;
        } catch (e) {
          log.error(`Error loading admin defaults for ${id}:`, e);
          return null;
        }
      }),
    );
    if (at !== storeGeneration()) return { success: true };
    const got = Object.fromEntries(answers.filter((a) => a !== null));
    notificationState.setState((now) => ({ adminDefaults: { ...now.adminDefaults, ...got } }));
    clearLoading(wanted);
    return { success: true };
  } catch (e) {
    log.error("Error loading admin defaults:", e);
    if (at === storeGeneration()) clearLoading(serverIds);
    return { success: false, error: message(e) };
  }
}

export async function updateAdminDefaults(serverId: string, settings: AdminDefaults): Promise<Outcome> {
  const at = storeGeneration();
  try {
    await apiFetch(defaultsPath(serverId), { method: "PUT", body: settings });
    if (at === storeGeneration()) {
      notificationState.setState((s) => ({ adminDefaults: { ...s.adminDefaults, [serverId]: { ...s.adminDefaults[serverId], ...settings } } }));
    }
    return { success: true };
  } catch (e) {
    log.warn("Failed to update admin defaults:", e);
    return { success: false, error: message(e) };
  }
}

/** What the composer refuses in this server; false while the defaults are unknown. */
export function getAdminRestrictions(serverId: string): { suppressEveryone: boolean; suppressRoles: boolean } {
  const d = get().adminDefaults[serverId];
  return { suppressEveryone: d?.suppressEveryone === true, suppressRoles: d?.suppressRoles === true };
}

type ExpiryField = "serverMuteExpiry" | "channelMuteExpiry";

// The newest mute request per server or channel: an older one's answer must not overwrite it.
const latestMute = new Map<string, number>();
let muteRequests = 0;

function setExpiry(field: ExpiryField, id: string, value: string | null): void {
  notificationState.setState((s) => ({ [field]: { ...s[field], [id]: value } }) as Partial<NotificationFields>);
}

async function mute(field: ExpiryField, path: string, id: string, duration: MuteDuration): Promise<Outcome> {
  const key = `${field}:${id}`;
  const n = ++muteRequests;
  latestMute.set(key, n);
  const at = storeGeneration();
  const before = get()[field][id] ?? null;
  // Shown muted at once; the platform's answer gives the real end.
  setExpiry(field, id, duration === "unmute" ? null : new Date(Date.now() + DAY_MS).toISOString());
  const current = () => at === storeGeneration() && latestMute.get(key) === n;
  try {
    const res = await apiFetch<{ mutedUntil?: unknown }>(`${path}/mute`, { method: "PUT", body: { duration } });
    if (current()) setExpiry(field, id, typeof res?.mutedUntil === "string" ? res.mutedUntil : null);
    return { success: true };
  } catch (e) {
    log.warn("Mute failed:", e);
    if (current()) setExpiry(field, id, before);
    return { success: false, error: message(e) };
  }
}

export function muteServer(serverId: string, duration: MuteDuration): Promise<Outcome> {
  return mute("serverMuteExpiry", serverPath(serverId), serverId, duration);
}

export function muteChannel(channelId: string, duration: MuteDuration): Promise<Outcome> {
  return mute("channelMuteExpiry", channelPath(channelId), channelId, duration);
}

const inFuture = (iso: string | null | undefined, now = Date.now()) => !!iso && Date.parse(iso) > now;

export function isServerMuted(serverId: string): boolean {
  return inFuture(get().serverMuteExpiry[serverId]);
}

export function isChannelMuted(channelId: string): boolean {
  return inFuture(get().channelMuteExpiry[channelId]);
}

export function useIsServerMuted(serverId: string): boolean {
  return useStore(notificationState, (s) => inFuture(s.serverMuteExpiry[serverId]));
}

export function useIsChannelMuted(channelId: string): boolean {
  return useStore(notificationState, (s) => inFuture(s.channelMuteExpiry[channelId]));
}

/** Only plain maps of text values reach the store. */
function textMap(v: unknown, allowNull = false): Record<string, string | null> | null {
  if (!isObject(v)) return null;
  const out: Record<string, string | null> = {};
  for (const [k, x] of Object.entries(v)) if (typeof x === "string" || (allowNull && x === null)) out[k] = x;
  return out;
}

/** The initial state's `user_notification_prefs`. */
export function setUserPrefsFromBulk(prefs: unknown): void {
  if (!isObject(prefs)) return;
  const servers = textMap(prefs.servers) as Record<string, string> | null;
  const channels = textMap(prefs.channels) as Record<string, string> | null;
  const serverMutes = textMap(prefs.serverMutes, true);
  const channelMutes = textMap(prefs.channelMutes, true);
  notificationState.setState((s) => ({
    ...(servers ? { serverPreferences: { ...s.serverPreferences, ...servers } } : {}),
    ...(channels ? { channelPreferences: { ...s.channelPreferences, ...channels } } : {}),
    ...(serverMutes ? { serverMuteExpiry: { ...s.serverMuteExpiry, ...serverMutes } } : {}),
    ...(channelMutes ? { channelMuteExpiry: { ...s.channelMuteExpiry, ...channelMutes } } : {}),
  }));
}

/** Server id → the defaults its administrators chose, from the initial state. */
export function setAdminDefaultsFromBulk(map: unknown): void {
  if (!isObject(map)) return;
  const got: Record<string, AdminDefaults> = {};
  for (const [id, d] of Object.entries(map)) if (isObject(d)) got[id] = d as AdminDefaults;
  notificationState.setState((s) => ({ adminDefaults: { ...s.adminDefaults, ...got } }));
  log.log(`Admin defaults loaded from bulk-data for ${Object.keys(got).length} servers`);
}
