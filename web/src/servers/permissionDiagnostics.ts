// Console helpers on the page's global object for looking into the user's rights.
import { apiFetch } from "../core/api/apiFetch";
import { API_ENDPOINTS } from "../core/api/endpoints";
import { withSegments } from "../core/api/paths";
import { clearServerPermissionCache, loadServerPermissions, permissionState } from "./permissionState";
import { getServerState } from "./serverStoreState";

function report(serverId?: string) {
  const s = permissionState.getState();
  const id = serverId ?? getServerState().currentServer?.id ?? "";
  const channelId = getServerState().currentChannel?.id ?? null;
  const out = {
    serverId: id,
    seed: s.permissionSeeds[id] ?? null,
    cached: s.userPermissions[id] ?? null,
    currentChannel: channelId,
    currentChannelCached: !!channelId && !!s.userPermissions[id] && channelId in s.userPermissions[id],
  };
  console.log("[PERM]", out);
  return out;
}

export function installPermissionDiagnostics(): void {
  Object.assign(window as unknown as Record<string, unknown>, {
    debugPerms: report,
    debugPermissions: report,
    refreshPermissions: (serverId?: string, clear = true) => {
      const id = serverId ?? getServerState().currentServer?.id;
      if (!id) return null;
      if (clear) clearServerPermissionCache(id);
      return loadServerPermissions(id, true);
    },
    debugMembership: (serverId?: string) => {
      const id = serverId ?? getServerState().currentServer?.id;
      if (!id) return Promise.resolve(null);
      return apiFetch(withSegments(`${API_ENDPOINTS.BASE_URL}/debug/user-membership`, id));
    },
  });
}
