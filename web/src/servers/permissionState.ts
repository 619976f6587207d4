// The user's own rights per server and channel, computed from the seeds the gateway sends.
// Lookups without a cache answer "no permission"; the platform checks every call again.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { apiFetch } from "../core/api/apiFetch";
import { API_ENDPOINTS } from "../core/api/endpoints";
import { withSegments } from "../core/api/paths";
import { createLogger } from "../core/logger";
import { authState } from "../core/session/authState";
import {
  computePermissions,
  hasAllPermissions,
  hasAnyPermission,
  hasPermission,
  moderationRights,
  normaliseSeed,
  outranks,
  readOverwriteMap,
  type ModerationRights,
  type Overwrite,
  type PermissionInput,
  type PermissionSeed,
  type PermissionSet,
  type WireOverwrite,
} from "./permissions";

const log = createLogger("PermissionStore");

export type CachedPermissions = {
  data: { permissions: { server: PermissionSet; channels: Record<string, { permissions: PermissionSet }> }; channels_count: number };
  timestamp: number;
};

export type PermissionStateFields = {
  permissionSeeds: Record<string, PermissionSeed>;
  bulkPermissionCache: Record<string, CachedPermissions>;
  userPermissions: Record<string, Record<string, PermissionSet>>;
  serverRoles: Record<string, unknown>;
  autoRefreshTimers: Record<string, ReturnType<typeof setInterval>>;
  loadingServers: Record<string, boolean>;
  isLoading: boolean;
  error: string | null;
  _permCacheVersion: number;
};

export function initialPermissionFields(): PermissionStateFields {
  return {
    permissionSeeds: {},
    bulkPermissionCache: {},
    userPermissions: {},
    serverRoles: {},
    autoRefreshTimers: {},
    loadingServers: {},
    isLoading: false,
    error: null,
    _permCacheVersion: 0,
  };
}

export const permissionState = createStore<PermissionStateFields>()(() => initialPermissionFields());

export function usePermissionState<T>(selector: (s: PermissionStateFields) => T): T {
  return useStore(permissionState, selector);
}

const myId = (): string | null => authState.getState().user?.id ?? null;

/** One server's cached sets: the server level and every channel the seed lists. */
function computeServer(seed: PermissionSeed, userId: string): { cache: CachedPermissions; flat: Record<string, PermissionSet> } {
  const server = computePermissions(seed, userId);
  const channels: Record<string, { permissions: PermissionSet }> = {};
  const flat: Record<string, PermissionSet> = { server };
  for (const channelId of Object.keys(seed.channelOverwrites)) {
    const set = computePermissions(seed, userId, channelId);
    channels[channelId] = { permissions: set };
    flat[channelId] = set;
  }
  return { cache: { data: { permissions: { server, channels }, channels_count: Object.keys(channels).length }, timestamp: Date.now() }, flat };
}

/** Recomputes the given servers from their seeds, each on its own, in one store write. */
function recompute(serverIds: readonly string[], seeds: Record<string, PermissionSeed>): void {
  const userId = myId() ?? "";
  const s = permissionState.getState();
  const bulk = { ...s.bulkPermissionCache };
  const flat = { ...s.userPermissions };
  for (const id of serverIds) {
    const seed = seeds[id];
    if (!seed) continue;
    try {
      const out = computeServer(seed, userId);
      bulk[id] = out.cache;
      flat[id] = out.flat;
    } catch (e) {
      // The old sets may be wider than the new seed allows: none is safer than stale.
      delete bulk[id];
      delete flat[id];
      log.error(`Computing permissions of server ${id} failed:`, e);
    }
  }
  permissionState.setState({ permissionSeeds: seeds, bulkPermissionCache: bulk, userPermissions: flat, _permCacheVersion: s._permCacheVersion + 1 });
}

export function setPermissionSeeds(map: unknown): void {
  if (!myId() || !map || typeof map !== "object" || Array.isArray(map)) return;
  const seeds = { ...permissionState.getState().permissionSeeds };
  const ids: string[] = [];
  for (const [id, raw] of Object.entries(map as Record<string, unknown>)) {
    seeds[id] = normaliseSeed(raw);
    ids.push(id);
  }
  recompute(ids, seeds);
}

export type SeedPatch = Partial<{ ownerId: string; additionalAdmins: string[]; roles: unknown; myRoleIds: string[]; channelOverwrites: Record<string, Overwrite[]> }>;

export function updateServerSeed(serverId: string, patch: SeedPatch): void {
  const old = permissionState.getState().permissionSeeds[serverId];
  if (!old || !patch) return;
  const next: PermissionSeed = { ...old };
  if (typeof patch.ownerId === "string") next.ownerId = patch.ownerId;
  if (Array.isArray(patch.additionalAdmins)) next.additionalAdmins = patch.additionalAdmins;
  if (Array.isArray(patch.myRoleIds)) next.myRoleIds = patch.myRoleIds;
  if (Array.isArray(patch.roles) && patch.roles.length > 0) next.roles = patch.roles as PermissionSeed["roles"];
  if (patch.channelOverwrites && typeof patch.channelOverwrites === "object") {
    next.channelOverwrites = { ...old.channelOverwrites, ...readOverwriteMap(patch.channelOverwrites) };
  }
  recompute([serverId], { ...permissionState.getState().permissionSeeds, [serverId]: next });
}

export function updateMyRoleIds(serverId: string, ids: string[]): void {
  if (Array.isArray(ids)) updateServerSeed(serverId, { myRoleIds: ids });
}

export function removeChannelFromSeed(serverId: string, channelId: string): void {
  const old = permissionState.getState().permissionSeeds[serverId];
  if (!old || !(channelId in old.channelOverwrites)) return;
  const channelOverwrites = { ...old.channelOverwrites };
  delete channelOverwrites[channelId];
  const s = permissionState.getState();
  // The recompute below rebuilds the server entry without the channel.
  recompute([serverId], { ...s.permissionSeeds, [serverId]: { ...old, channelOverwrites } });
}

export function loadServerPermissions(serverId: string, force = false): CachedPermissions | null {
  const s = permissionState.getState();
  if (!force && s.bulkPermissionCache[serverId]) return s.bulkPermissionCache[serverId];
  if (s.permissionSeeds[serverId]) {
    recompute([serverId], s.permissionSeeds);
    return permissionState.getState().bulkPermissionCache[serverId] ?? null;
  }
  log.warn(`No permission seed for server ${serverId}`);
  return null;
}

export function getUserPermissions(serverId: string, channelId?: string | null): PermissionSet {
  const flat = permissionState.getState().userPermissions[serverId];
  if (!flat) {
    log.warn(`No permissions cached for server ${serverId}`);
    return 0;
  }
  if (channelId && channelId in flat && channelId !== "server") return flat[channelId];
  return flat.server ?? 0;
}

/** The cached set for a check, or null (with the warning) when the server has none. */
function setForCheck(serverId: string, channelId?: string | null): PermissionSet | null {
  if (permissionState.getState().userPermissions[serverId]) return getUserPermissions(serverId, channelId);
  log.warn(`No permissions cached for server ${serverId}`);
  return null;
}

export function checkPermission(serverId: string, permission: PermissionInput, channelId?: string | null): boolean {
  const set = setForCheck(serverId, channelId);
  return set !== null && hasPermission(set, permission);
}
export function checkAnyPermission(serverId: string, list: readonly PermissionInput[], channelId?: string | null): boolean {
  const set = setForCheck(serverId, channelId);
  return set !== null && hasAnyPermission(set, list);
}
export function checkAllPermissions(serverId: string, list: readonly PermissionInput[], channelId?: string | null): boolean {
  const set = setForCheck(serverId, channelId);
  return set !== null && hasAllPermissions(set, list);
}

export const canSendMessages = (serverId: string, channelId?: string) => checkPermission(serverId, "SEND_MESSAGES", channelId);
export const canManageChannels = (serverId: string, channelId?: string) => checkPermission(serverId, "MANAGE_CHANNELS", channelId);
export const canManageServer = (serverId: string) => checkPermission(serverId, "MANAGE_SERVER");
export const isAdministrator = (serverId: string, channelId?: string) => checkPermission(serverId, "ADMINISTRATOR", channelId);
export const canConnect = (serverId: string, channelId?: string) => checkPermission(serverId, "CONNECT", channelId);
export const canSpeak = (serverId: string, channelId?: string) => checkPermission(serverId, "SPEAK", channelId);
export const canAttachFiles = (serverId: string, channelId?: string) => checkPermission(serverId, "ATTACH_FILES", channelId);
export const canEmbedLinks = (serverId: string, channelId?: string) => checkPermission(serverId, "EMBED_LINKS", channelId);
export const canManageMessages = (serverId: string, channelId?: string) => checkPermission(serverId, "MANAGE_MESSAGES", channelId);

export function refreshPermissionsOnChannelVisit(serverId: string, channelId?: string | null): PermissionSet {
  return getUserPermissions(serverId, channelId);
}

export function outranksMember(serverId: string, targetUserId: string, targetRoleIds: readonly string[]): boolean {
  return outranks(permissionState.getState().permissionSeeds[serverId], myId(), targetUserId, targetRoleIds ?? []);
}

/** What the user may do to another member of the server. */
export function getModerationRights(serverId: string, targetUserId: string, targetRoleIds: readonly string[]): ModerationRights {
  const seed = permissionState.getState().permissionSeeds[serverId];
  const server = permissionState.getState().userPermissions[serverId]?.server ?? 0;
  return moderationRights(seed, myId(), server, targetUserId, targetRoleIds ?? []);
}

function dropCache(serverIds: readonly string[] | null): void {
  const s = permissionState.getState();
  if (serverIds === null) {
    permissionState.setState({ bulkPermissionCache: {}, userPermissions: {}, _permCacheVersion: s._permCacheVersion + 1 });
    return;
  }
  const bulk = { ...s.bulkPermissionCache };
  const flat = { ...s.userPermissions };
  for (const id of serverIds) {
    delete bulk[id];
    delete flat[id];
  }
  permissionState.setState({ bulkPermissionCache: bulk, userPermissions: flat, _permCacheVersion: s._permCacheVersion + 1 });
}

export const clearPermissionCache = () => dropCache(null);
export const clearPermissionCacheFor = (serverId: string) => dropCache([serverId]);
export const clearServerPermissionCache = (serverId: string) => dropCache([serverId]);

// --- Refresh timers: nothing starts one any more; what exists is cleared. ---

function clearTimers(keep: (id: string) => boolean): void {
  const timers = permissionState.getState().autoRefreshTimers;
  const left: Record<string, ReturnType<typeof setInterval>> = {};
  for (const [id, timer] of Object.entries(timers)) {
    if (keep(id)) left[id] = timer;
    else clearInterval(timer);
  }
  permissionState.setState({ autoRefreshTimers: left });
}

export function startAutoRefresh(serverId?: string): void {
  log.log(`Automatic permission refresh is off${serverId ? ` (server ${serverId})` : ""}`);
}
export const stopAutoRefresh = (serverId: string) => clearTimers((id) => id !== serverId);
export const cleanupAutoRefresh = () => clearTimers(() => false);
export const keepOnlyCurrentServerRefresh = (serverId: string | null) => clearTimers((id) => id === serverId);
export function loadAllServerPermissions(): void {
  log.warn("loadAllServerPermissions is deprecated: permissions arrive with the session");
  cleanupAutoRefresh();
}

// --- Channel overwrites over REST ---

async function withLoading<T>(fallback: T, call: () => Promise<T>): Promise<T> {
  permissionState.setState({ isLoading: true, error: null });
  try {
    return await call();
  } catch (e) {
    permissionState.setState({ error: e instanceof Error ? e.message : String(e) });
    return fallback;
  } finally {
    permissionState.setState({ isLoading: false });
  }
}

const channelUrl = (channelId: string, ...rest: string[]) => withSegments(API_ENDPOINTS.CHANNEL_PERMISSIONS, channelId, "permissions", ...rest);

export function getChannelPermissions(channelId: string): Promise<WireOverwrite[]> {
  return withLoading<WireOverwrite[]>([], async () => {
    const res = await apiFetch<{ permission_overrides?: WireOverwrite[] }>(channelUrl(channelId));
    return res?.permission_overrides ?? [];
  });
}

export function updateChannelPermissions(channelId: string, list: WireOverwrite[]): Promise<boolean> {
  return withLoading(false, async () => {
    await apiFetch(channelUrl(channelId), { method: "POST", body: { permission_overrides: list } });
    return true;
  });
}

export function setUserChannelPermissions(channelId: string, userId: string, allow: PermissionSet, deny: PermissionSet): Promise<boolean> {
  return withLoading(false, async () => {
    await apiFetch(channelUrl(channelId, "user", userId), { method: "PUT", body: { allow, deny } });
    return true;
  });
}

export function setRoleChannelPermissions(channelId: string, roleId: string, allow: PermissionSet, deny: PermissionSet): Promise<boolean> {
  return withLoading(false, async () => {
    await apiFetch(channelUrl(channelId, "role", roleId), { method: "PUT", body: { allow, deny } });
    return true;
  });
}

/** Sign-out: the next account must not see this one's rights. */
export function resetPermissionState(): void {
  cleanupAutoRefresh();
  permissionState.setState(initialPermissionFields());
}
