// The open server and the REST operations on servers. Deleting is optimistic; the rest
// changes the store once the platform agrees.
import { t } from "@lingui/core/macro";
import { apiFetch } from "../core/api/apiFetch";
import { ApiError } from "../core/api/apiError";
import { API_ENDPOINTS } from "../core/api/endpoints";
import { withQuery, withSegments } from "../core/api/paths";
import { createLogger } from "../core/logger";
import { createNonce } from "../core/nonce";
import { authState } from "../core/session/authState";
import { openConfirmDialog, showAlert } from "../ui/dialogs";
import { fetchChannels } from "./channelActions";
import { serverHooks } from "./hooks";
import { navigateTo, navigateToApp, navigateToServerChannel, onChannelNotificationClick } from "./navigation";
import { keepOnlyCurrentServerRefresh, setPermissionSeeds } from "./permissionState";
import { hydrateServerEntry } from "./readyProc";
import { getServerState, initialServerFields, serverPendingNonces, setServerState } from "./serverStoreState";
import type { Server, ServerEntry } from "./types";

const log = createLogger("ServerActions");
const me = () => authState.getState().user?.id ?? null;

function errorOf(e: unknown): string {
  if (e instanceof ApiError && e.body && typeof e.body === "object") {
    const b = e.body as { message?: unknown; error?: unknown };
    if (typeof b.message === "string" && b.message) return b.message;
    if (typeof b.error === "string" && b.error) return b.error;
  }
  return e instanceof Error ? e.message : String(e);
}

function markLoaded(serverId: string): void {
  const loaded = new Set(getServerState()._loadedServers);
  loaded.add(serverId);
  setServerState({ _loadedServers: loaded });
}

function refreshChannelsIfCurrent(serverId: string): void {
  const s = getServerState();
  if (s.currentServer?.id === serverId) setServerState({ channels: s.serverChannels[serverId] ?? [] });
}

export async function loadServerData(serverId: string): Promise<void> {
  const s = getServerState();
  if (s._loadedServers.has(serverId)) return refreshChannelsIfCurrent(serverId);
  if (s.serverChannels[serverId]?.length) return markLoaded(serverId);
  try {
    const list = await fetchChannels(serverId, true);
    if (list.length) markLoaded(serverId);
    else log.warn(`Server ${serverId} answered no channels; it stays unloaded`);
  } catch (e) {
    log.error(`Loading channels of ${serverId} failed:`, e);
  }
}

export function setCurrentServer(server: Server | null): void {
  const s = getServerState();
  if ((s.currentServer?.id ?? null) === (server?.id ?? null)) return;
  if (window.innerWidth < 768) setServerState({ currentChannel: null });
  setServerState({ currentServer: server });
  if (!server) {
    setServerState({ channels: [] });
    return;
  }
  keepOnlyCurrentServerRefresh(server.id);
  setServerState({ channels: getServerState().serverChannels[server.id] ?? [] });
  if (!getServerState()._loadedServers.has(server.id)) {
    void loadServerData(server.id).then(() => refreshChannelsIfCurrent(server.id));
  }
}

function replaceServer(id: string, fn: (s: Server) => Server): void {
  const s = getServerState();
  const patch: Partial<typeof s> = { servers: s.servers.map((x) => (x.id === id ? fn(x) : x)) };
  if (s.currentServer?.id === id) patch.currentServer = fn(s.currentServer);
  setServerState(patch);
}

/** Takes a server out of the list; the open server, its channels and member lists go with it. */
export function removeServerLocally(id: string): { wasOpen: boolean } {
  const s = getServerState();
  const wasOpen = s.currentServer?.id === id;
  const { [id]: _c, ...serverChannels } = s.serverChannels;
  const { [id]: _k, ...serverCategories } = s.serverCategories;
  const loaded = new Set(s._loadedServers);
  loaded.delete(id);
  const patch: Partial<typeof s> = { servers: s.servers.filter((x) => x.id !== id), serverChannels, serverCategories, _loadedServers: loaded };
  if (wasOpen) Object.assign(patch, { currentServer: null, currentChannel: null, channels: [], serverMembers: [], filteredMembers: [] });
  setServerState(patch);
  return { wasOpen };
}

type Bundle = {
  success?: boolean;
  message?: string;
  error?: string;
  server_id?: string;
  serverId?: string;
  server_name?: string;
  server_ready?: ServerEntry;
  invite_code?: string;
  invite_code_expires?: string | null;
  screening_required?: boolean;
  screening_rules?: unknown;
  screening_terms?: unknown;
};

export async function createServer({ name, description = "", type = "public", icon = null }: { name: string; description?: string; type?: string; icon?: string | null }) {
  const user = me();
  if (!user) return { success: false, error: t`You must be logged in to create a server` };
  try {
    const res = await apiFetch<Bundle>(API_ENDPOINTS.CREATE_SERVER, { method: "POST", body: { name, description, type, icon } });
    if (!res?.success) return { success: false, error: res?.message || res?.error || "Server creation failed" };
    const serverId = res.server_id;
    if (!serverId) return { success: false, error: "Server ID not returned from backend" };
    if (res.server_ready && hydrateServerEntry(serverId, res.server_ready)) {
      const server = getServerState().servers.find((x) => x.id === serverId) ?? null;
      setCurrentServer(server);
      return { success: true, serverId, server };
    }
    const now = new Date().toISOString();
    const server: Server = {
      id: serverId,
      name,
      description,
      type,
      icon,
      ownerId: user,
      members: [user],
      additional_admins: [],
      banned_users: [],
      inviteCode: res.invite_code,
      inviteCodeExpires: res.invite_code_expires ?? null,
      createdAt: now,
      updatedAt: now,
    };
    setServerState({ servers: [...getServerState().servers.filter((x) => x.id !== serverId), server] });
    setCurrentServer(server);
    setPermissionSeeds({ [serverId]: { ownerId: user, additionalAdmins: [], roles: [], myRoleIds: [], channelOverwrites: {} } });
    setTimeout(() => void serverHooks.loadServerNotificationPrefs(serverId), 200);
    return { success: true, serverId, server };
  } catch (e) {
    return { success: false, error: errorOf(e) || "Server creation failed" };
  }
}

/** Join-error texts: the platform's wording when it gives one. */
export function joinErrorText(e: unknown): string {
  const text = errorOf(e);
  return text || t`Failed to join server`;
}

/**
 * Joins by invite code (or by id for public servers). `fallback` is what the caller knows of
 * the server (an invite card's lookup): when the join's answer brings no server entry and
 * the server cannot be read, a minimal entry made from it goes into the list.
 */
export async function joinServerByInvite(codeOrId: string, byId = false, fallback?: Partial<Server>) {
  try {
    const body = byId ? { server_id: codeOrId, join_type: "server_id" } : { invite_code: codeOrId, join_type: "invite_code" };
    const res = await apiFetch<Bundle>(API_ENDPOINTS.JOIN_SERVER_BY_INVITE, { method: "POST", body });
    if (res && res.success === false) return { success: false, error: res.message || res.error || t`Failed to join server` };
    const serverId = res?.server_id ?? res?.serverId ?? (byId ? codeOrId : undefined);
    if (!serverId) return { success: false, error: "Server ID not returned from backend" };
    if (!(res?.server_ready && hydrateServerEntry(serverId, res.server_ready))) {
      const server = await getServerById(serverId);
      if (server && !getServerState().servers.some((x) => x.id === serverId)) setServerState({ servers: [...getServerState().servers, server] });
      await fetchChannels(serverId, true).catch((e: unknown) => log.warn("Fetching the joined server's channels failed:", e));
      markLoaded(serverId);
    }
    const screening = {
      screeningRequired: res?.screening_required === true,
      screeningRules: res?.screening_rules as Server["screeningRules"] | undefined,
      screeningTerms: res?.screening_terms as Server["screeningTerms"] | undefined,
    };
    if (fallback && !getServerState().servers.some((x) => x.id === serverId)) {
      const entry: Server = {
        ...fallback,
        id: serverId,
        name: res?.server_name || fallback.name || "",
        ownerId: "",
        ...(screening.screeningRequired ? { screeningEnabled: true } : {}),
        ...(screening.screeningRules !== undefined ? { screeningRules: screening.screeningRules } : {}),
        ...(screening.screeningTerms !== undefined ? { screeningTerms: screening.screeningTerms } : {}),
      };
      setServerState({ servers: [...getServerState().servers, entry] });
    }
    return { success: true, serverId, server: getServerState().servers.find((x) => x.id === serverId) ?? null, ...screening };
  } catch (e) {
    // The refusal itself goes back too: its body's `type` picks the text a screen shows.
    return { success: false, error: joinErrorText(e), cause: e };
  }
}

export async function leaveServer(id: string) {
  if (!me()) return { success: false, error: "User not authenticated" };
  try {
    const res = await apiFetch<Bundle>(API_ENDPOINTS.LEAVE_SERVER, { method: "POST", body: { server_id: id } });
    if (!res?.success) return { success: false, error: res?.message || "Failed to leave server" };
    if (removeServerLocally(id).wasOpen) navigateToApp();
    return { success: true, message: res.message || "Successfully left the server" };
  } catch (e) {
    return { success: false, error: errorOf(e) || "Failed to leave server" };
  }
}

export async function deleteServer(id: string) {
  const s = getServerState();
  const at = s.servers.findIndex((x) => x.id === id);
  const server = s.servers[at];
  const snapshot = {
    channels: s.serverChannels[id],
    categories: s.serverCategories[id],
    loaded: s._loadedServers.has(id),
  };
  const nonce = createNonce();
  serverPendingNonces.add(nonce);
  if (removeServerLocally(id).wasOpen) navigateToApp();
  // Back in its old place, not at the end: the rail's order is the user's.
  const restore = (error: string) => {
    serverPendingNonces.delete(nonce);
    if (server && !getServerState().servers.some((x) => x.id === id)) {
      const now = getServerState();
      const servers = [...now.servers];
      servers.splice(Math.min(at, servers.length), 0, server);
      const loaded = new Set(now._loadedServers);
      if (snapshot.loaded) loaded.add(id);
      setServerState({
        servers,
        serverChannels: snapshot.channels ? { ...now.serverChannels, [id]: snapshot.channels } : now.serverChannels,
        serverCategories: snapshot.categories ? { ...now.serverCategories, [id]: snapshot.categories } : now.serverCategories,
        _loadedServers: loaded,
      });
    }
    return { success: false, error };
  };
  try {
    const res = await apiFetch<Bundle>(API_ENDPOINTS.DELETE_SERVER, { method: "POST", body: { server_id: id, nonce } });
    if (!res?.success) return restore(res?.message || "Failed to delete server");
    return { success: true };
  } catch (e) {
    return restore(errorOf(e) || "Failed to delete server");
  }
}

export async function updateServer(id: string, fields: Partial<Server>) {
  try {
    const res = await apiFetch<Bundle>(API_ENDPOINTS.UPDATE_SERVER, { method: "POST", body: { server_id: id, ...fields } });
    if (res && res.success === false) return { success: false, error: res.message || "Failed to update server" };
    replaceServer(id, (x) => ({ ...x, ...fields }));
    return { success: true };
  } catch (e) {
    return { success: false, error: errorOf(e) };
  }
}

type InviteAnswer = { success?: boolean; invite_link?: string; invite_code?: string; invite_code_expires?: string | null; has_invite_code?: boolean; is_expired?: boolean; message?: string };

function storeInvite(id: string, res: InviteAnswer): void {
  replaceServer(id, (x) => ({ ...x, inviteCode: res.invite_code ?? "", inviteCodeExpires: res.invite_code_expires ?? "" }));
}

export async function generateInviteCode(id: string) {
  const res = await apiFetch<InviteAnswer>(API_ENDPOINTS.REFRESH_INVITE_CODE, { method: "POST", body: { server_id: id } });
  if (!res?.success) throw new Error(res?.message || "Failed to generate invite code");
  storeInvite(id, res);
  return { inviteLink: res.invite_link ?? "", inviteCode: res.invite_code ?? "", inviteCodeExpires: res.invite_code_expires ?? "" };
}

export async function getInviteCode(id: string) {
  const res = await apiFetch<InviteAnswer>(withQuery(API_ENDPOINTS.GET_INVITE_CODE, { server_id: id }));
  if (res?.has_invite_code === false) return { hasInviteCode: false };
  storeInvite(id, res ?? {});
  return { hasInviteCode: true, inviteLink: res?.invite_link ?? "", inviteCode: res?.invite_code ?? "", inviteCodeExpires: res?.invite_code_expires ?? "", isExpired: !!res?.is_expired };
}

export async function getServerById(id: string): Promise<Server | null> {
  try {
    const res = await apiFetch<{ server?: Server } & Server>(withSegments(`${API_ENDPOINTS.BASE_URL}/discover/server`, id));
    return (res?.server ?? (res?.id ? res : null)) as Server | null;
  } catch {
    return null;
  }
}

export const kickMemberFromServer = (serverId: string, userId: string) => serverHooks.kickMember(serverId, userId);

export async function handleKickMember(userId: string): Promise<boolean> {
  const serverId = getServerState().currentServer?.id;
  if (!serverId) return false;
  const ok = await openConfirmDialog({
    title: t`Remove Member`,
    body: t`Are you sure you want to remove this member from the server?`,
    confirmLabel: t`Remove`,
    destructive: true,
  });
  if (!ok) return false;
  const res = await kickMemberFromServer(serverId, userId);
  if (!res.success) {
    const message = res.error ?? "";
    void showAlert({ title: t`Remove Member Failed`, text: t`Failed to remove member: ${message}`, icon: "error" });
    return false;
  }
  const s = getServerState();
  const other = (m: Record<string, unknown>) => (m.userId ?? m.id) !== userId;
  setServerState({ serverMembers: s.serverMembers.filter(other), filteredMembers: s.filteredMembers.filter(other), totalMembers: Math.max(0, s.totalMembers - 1) });
  return true;
}

/** Sign-out and user change: nothing of this account stays for the next. */
export function clearAllData(): void {
  const fresh = initialServerFields();
  setServerState({
    servers: fresh.servers,
    channels: fresh.channels,
    serverChannels: fresh.serverChannels,
    serverCategories: fresh.serverCategories,
    myMemberData: fresh.myMemberData,
    _loadedServers: fresh._loadedServers,
    _serverLoadPromises: fresh._serverLoadPromises,
    currentServer: null,
    currentChannel: null,
    isLoading: false,
    error: null,
    // The next session's list has not arrived: the rail must not take it for servers just joined.
    _bulkDataLastLoadedAt: 0,
  });
  serverPendingNonces.clear();
}

export function initializeWithPersistedData(userId: string | null = me()): void {
  try {
    if (userId) localStorage.removeItem(`tessmar_read_status_${userId}`);
  } catch {
    // Storage may be unavailable; the counts below still reset.
  }
  setServerState({ unreadCounts: {}, serverUnreadTotals: {} });
}

export function loadAllUserData(): void {
  // Everything arrives with SESSION_READY.
}

export const ServerActions = {
  setCurrentServer,
  loadServerData,
  createServer,
  joinServerByInvite,
  leaveServer,
  deleteServer,
  updateServer,
  generateInviteCode,
  getInviteCode,
  getServerById,
  kickMemberFromServer,
  handleKickMember,
  clearAllData,
  initializeWithPersistedData,
  navigateToApp,
  navigateToServerChannel,
  onChannelNotificationClick,
  navigateTo,
  loadAllUserData,
};
