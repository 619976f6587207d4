// The permission queries of the main page: one cached query per server and seed version,
// never stale and never collected, and the hooks screens ask.
import { useQuery } from "@tanstack/react-query";
import { createLogger } from "../core/logger";
import { useSignedInUserId } from "../core/gateway/sessionAdapter";
import { permissionState, usePermissionState } from "./permissionState";
import { hasAnyPermission, hasPermission, type PermissionInput, type PermissionKey } from "./permissions";

const log = createLogger("usePermissions");

export type ServerPermissionData = {
  server: number;
  channels: Record<string, number>;
  roles: unknown[];
  computedAt: number;
};

export function serverPermissionData(serverId: string): ServerPermissionData | 0 {
  const s = permissionState.getState();
  const seed = s.permissionSeeds[serverId];
  const flat = s.userPermissions[serverId];
  if (!seed || !flat) {
    log.warn(`No permission seed for server ${serverId}`);
    return 0;
  }
  const { server = 0, ...channels } = flat;
  return { server, channels, roles: seed.roles, computedAt: Date.now() };
}

export function useServerPermissions(serverId: string | null | undefined) {
  const userId = useSignedInUserId();
  const version = usePermissionState((s) => s._permCacheVersion);
  return useQuery({
    queryKey: ["permissions", "server", serverId ?? "", version],
    queryFn: () => serverPermissionData(serverId ?? ""),
    enabled: !!userId && !!serverId,
    staleTime: Infinity,
    gcTime: Infinity,
  });
}

function setOf(data: ServerPermissionData | 0 | undefined, channelId?: string | null): number {
  if (!data) return 0;
  return channelId && channelId in data.channels ? data.channels[channelId] : data.server;
}

/** One permission at server or channel level; `can` is false while loading. */
export function usePermission(serverId: string | null | undefined, permission: PermissionInput, channelId?: string | null) {
  const q = useServerPermissions(serverId);
  return { can: !q.isLoading && hasPermission(setOf(q.data, channelId), permission), isLoading: q.isLoading };
}

export function useAnyServerPermission(serverId: string | null | undefined, list: readonly PermissionInput[]): boolean {
  const q = useServerPermissions(serverId);
  return !q.isLoading && hasAnyPermission(setOf(q.data), list);
}

export const SERVER_SETTINGS_PERMISSIONS: readonly PermissionKey[] = [
  "MANAGE_SERVER",
  "MANAGE_ROLES",
  "KICK_MEMBERS",
  "BAN_MEMBERS",
  "MODERATE_MEMBERS",
  "MANAGE_NICKNAMES",
  "MANAGE_EXPRESSIONS",
  "VIEW_AUDIT_LOG",
  "MANAGE_WEBHOOKS",
];

export const useCanOpenServerSettings = (serverId: string | null | undefined) => useAnyServerPermission(serverId, SERVER_SETTINGS_PERMISSIONS);
