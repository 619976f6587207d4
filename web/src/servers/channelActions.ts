// Channels per server and the open channel; create, update and delete are optimistic and
// roll back when the platform refuses.
import { apiFetch } from "../core/api/apiFetch";
import { API_ENDPOINTS } from "../core/api/endpoints";
import { withSegments } from "../core/api/paths";
import { createLogger } from "../core/logger";
import { createNonce } from "../core/nonce";
import { authState } from "../core/session/authState";
import { serverHooks } from "./hooks";
import { saveLastVisitedChannel } from "./navigation";
import { dedupeChannels, readChannel, readChannels } from "./readers";
import { channelPendingNonces, getServerState, setServerState } from "./serverStoreState";
import { categoryOf, isVoiceType, type Channel } from "./types";

const log = createLogger("ChannelActions");
const errorText = (e: unknown) => (e instanceof Error ? e.message : String(e));
const me = () => authState.getState().user?.id ?? null;

export const getServerChannels = (serverId: string): Channel[] => getServerState().serverChannels[serverId] ?? [];
export const hasChannels = (serverId: string): boolean => getServerChannels(serverId).length > 0;

/** Writes one server's list, and `channels` with it when that server is open. */
export function writeServerChannels(serverId: string, list: Channel[]): void {
  const s = getServerState();
  const patch: Partial<typeof s> = { serverChannels: { ...s.serverChannels, [serverId]: list } };
  if (s.currentServer?.id === serverId) patch.channels = list;
  const open = s.currentChannel;
  if (open && open.serverId === serverId) {
    const fresh = list.find((c) => c.id === open.id);
    if (fresh && fresh !== open) patch.currentChannel = fresh;
  }
  setServerState(patch);
}

/** Merges by id over an existing row, else appends: one row per id, whichever copy arrives first. */
function upsert(list: readonly Channel[], channel: Channel): Channel[] {
  const at = list.findIndex((c) => c.id === channel.id);
  return at >= 0 ? list.map((c, i) => (i === at ? { ...c, ...channel } : c)) : [...list, channel];
}

export function addOrUpdateChannel(raw: unknown): Channel | null {
  const channel = readChannel(raw);
  if (!channel) return null;
  writeServerChannels(channel.serverId, upsert(getServerChannels(channel.serverId), channel));
  return channel;
}

/** Replaces a temporary row by the real one (or just upserts the real one). */
export function replaceChannel(serverId: string, tempId: string, channel: Channel): void {
  writeServerChannels(serverId, upsert(getServerChannels(serverId).filter((c) => c.id !== tempId || c.id === channel.id), channel));
}

export function removeChannel(channelId: string, serverId?: string | null): void {
  const s = getServerState();
  const owners = serverId ? [serverId] : Object.keys(s.serverChannels).filter((id) => s.serverChannels[id].some((c) => c.id === channelId));
  for (const id of owners) {
    const list = getServerChannels(id);
    if (list.some((c) => c.id === channelId)) writeServerChannels(id, list.filter((c) => c.id !== channelId));
  }
  if (getServerState().currentChannel?.id === channelId) setServerState({ currentChannel: null });
}

export function reassignChannelsToUncategorized(serverId: string, categoryId: string): void {
  const list = getServerChannels(serverId);
  if (!list.some((c) => categoryOf(c) === categoryId)) return;
  writeServerChannels(serverId, list.map((c) => (categoryOf(c) === categoryId ? { ...c, categoryId: "uncategorized" } : c)));
}

export function setChannels(input: Channel | Channel[]): void {
  const incoming = Array.isArray(input) ? input : [input];
  let list = getServerState().channels;
  for (const c of incoming) if (c?.id) list = upsert(list, c);
  setServerState({ channels: list });
}

export function setCurrentChannel(input: Channel | string | null): void {
  let channel: Channel | null;
  if (typeof input === "string") {
    log.warn("setCurrentChannel was given an id; pass the channel");
    channel = getServerState().channels.find((c) => c.id === input) ?? null;
    if (!channel) return;
  } else channel = input;
  if ((getServerState().currentChannel?.id ?? null) === (channel?.id ?? null)) return;
  setServerState({ currentChannel: channel });
  try {
    localStorage.setItem("currentChannelId", channel?.id ?? "");
  } catch {
    // Storage is a convenience here.
  }
  if (!channel) return;
  if (!isVoiceType(channel.type)) {
    serverHooks.captureUnreadMarker(channel.id);
    void Promise.resolve(serverHooks.markChannelRead(channel.id, channel.serverId)).catch((e: unknown) => log.warn("Marking the channel read failed:", e));
  }
  if (channel.serverId) saveLastVisitedChannel(channel.serverId, channel.id);
}

export async function fetchChannels(serverId: string, force = false): Promise<Channel[]> {
  const s = getServerState();
  const known = s.serverChannels[serverId];
  if (s._fetchingChannels[serverId]) return known ?? [];
  if (s._loadedServers.has(serverId) && known?.length) return known;
  if (!force && known) return known;
  if (!me()) throw new Error("User not authenticated");
  setServerState({ _fetchingChannels: { ...s._fetchingChannels, [serverId]: true } });
  try {
    const res = await apiFetch<{ channels?: unknown[] }>(withSegments(API_ENDPOINTS.SERVER_CHANNELS, serverId, "channels"));
    const list = dedupeChannels(readChannels(res?.channels, serverId));
    writeServerChannels(serverId, list);
    return list;
  } catch (e) {
    setServerState({ error: errorText(e) });
    throw e;
  } finally {
    const { [serverId]: _done, ...rest } = getServerState()._fetchingChannels;
    setServerState({ _fetchingChannels: rest });
  }
}

export type ChannelDraft = {
  name?: string;
  type?: string;
  serverId?: string;
  description?: string;
  isNsfw?: boolean;
  termsText?: string;
  termsRequired?: boolean;
};
type Answer = { success?: boolean; message?: string; error?: string; channel?: unknown };

export async function createChannel(draft: ChannelDraft): Promise<{ success: boolean; channelId?: string; channel?: Channel; error?: string }> {
  const { name, type, serverId, description = "", isNsfw = false, termsText = "", termsRequired = false } = draft ?? {};
  if (!name || !type || !serverId) return { success: false, error: "Missing required channel fields" };
  const nonce = createNonce();
  const temp: Channel = { id: nonce, serverId, name, type, description, isNsfw, termsText, termsRequired, categoryId: null, position: getServerChannels(serverId).length, createdAt: new Date().toISOString() };
  channelPendingNonces.add(nonce);
  writeServerChannels(serverId, [...getServerChannels(serverId), readChannel(temp) ?? temp]);
  setServerState({ isCreatingChannel: true });
  const fail = (error: string) => {
    channelPendingNonces.delete(nonce);
    writeServerChannels(serverId, getServerChannels(serverId).filter((c) => c.id !== nonce));
    return { success: false, error };
  };
  try {
    const res = await apiFetch<Answer>(API_ENDPOINTS.CREATE_CHANNEL, {
      method: "POST",
      body: { name, description, type, serverId, isNsfw, termsText, termsRequired, nonce },
    });
    const channel = res?.success ? readChannel(res.channel, serverId) : null;
    if (!channel) return fail(res?.message || "Failed to create channel");
    replaceChannel(serverId, nonce, channel);
    return { success: true, channelId: channel.id, channel };
  } catch (e) {
    return fail(errorText(e) || "Failed to create channel");
  } finally {
    setServerState({ isCreatingChannel: false });
  }
}

function preconditions(): { serverId: string } | { error: string } {
  if (!me()) return { error: "Not authenticated" };
  const serverId = getServerState().currentServer?.id;
  return serverId ? { serverId } : { error: "No server selected" };
}

export async function deleteChannel(channelId: string): Promise<{ success: boolean; error?: string }> {
  const pre = preconditions();
  if ("error" in pre) return { success: false, error: pre.error };
  const { serverId } = pre;
  const before = getServerChannels(serverId);
  const at = before.findIndex((c) => c.id === channelId);
  const wasOpen = getServerState().currentChannel?.id === channelId;
  const nonce = createNonce();
  channelPendingNonces.add(nonce);
  writeServerChannels(serverId, before.filter((c) => c.id !== channelId));
  if (wasOpen) {
    setServerState({ currentChannel: null });
    try {
      localStorage.setItem("currentChannelId", "");
    } catch {
      // as above
    }
  }
  const restore = (error: string) => {
    channelPendingNonces.delete(nonce);
    if (at >= 0) {
      const list = getServerChannels(serverId).filter((c) => c.id !== channelId);
      list.splice(Math.min(at, list.length), 0, before[at]);
      writeServerChannels(serverId, list);
      if (wasOpen) setServerState({ currentChannel: before[at] });
    }
    return { success: false, error };
  };
  try {
    const res = await apiFetch<Answer>(API_ENDPOINTS.DELETE_CHANNEL, { method: "POST", body: { serverId, channelId, nonce } });
    if (res && res.success === false) return restore(res.message || "Failed to delete channel");
    return { success: true };
  } catch (e) {
    return restore(errorText(e));
  }
}

const UPDATABLE = ["name", "isPrivate", "allowedUsers", "isNsfw", "termsText", "termsRequired", "slowModeSeconds"] as const;

export async function updateChannel(channelId: string, changes: Partial<Channel>): Promise<{ success: boolean; error?: string }> {
  const pre = preconditions();
  if ("error" in pre) return { success: false, error: pre.error };
  const { serverId } = pre;
  const previous = getServerChannels(serverId).find((c) => c.id === channelId);
  if (previous) writeServerChannels(serverId, upsert(getServerChannels(serverId), { ...previous, ...changes, id: channelId, serverId }));
  const nonce = createNonce();
  const body: Record<string, unknown> = { serverId, channelId, nonce };
  for (const key of UPDATABLE) if (key in changes) body[key] = changes[key];
  const restore = (error: string) => {
    if (previous) writeServerChannels(serverId, getServerChannels(serverId).map((c) => (c.id === channelId ? previous : c)));
    return { success: false, error };
  };
  try {
    const res = await apiFetch<Answer>(API_ENDPOINTS.UPDATE_CHANNEL, { method: "POST", body });
    if (res && res.success === false) return restore(res.message || "Failed to update channel");
    return { success: true };
  } catch (e) {
    return restore(errorText(e));
  }
}

export const ChannelActions = {
  getServerChannels,
  hasChannels,
  setCurrentChannel,
  fetchChannels,
  addOrUpdateChannel,
  removeChannel,
  reassignChannelsToUncategorized,
  setChannels,
  createChannel,
  deleteChannel,
  updateChannel,
};
