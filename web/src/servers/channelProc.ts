// Channel and category events.
import type { RouterContext } from "../core/gateway/eventRouter";
import { createLogger } from "../core/logger";
import { addServerCategory, getServerCategories, removeServerCategory, setServerCategories, updateServerCategory } from "./categoryActions";
import { addOrUpdateChannel, getServerChannels, reassignChannelsToUncategorized, removeChannel, replaceChannel, writeServerChannels } from "./channelActions";
import { serverHooks } from "./hooks";
import { permissionState, removeChannelFromSeed, updateServerSeed } from "./permissionState";
import { readOverwrites } from "./permissions";
import { invalidatePermissions, invalidateServerList } from "./queries";
import { readChannel } from "./readers";
import { categoryPendingNonces, channelPendingNonces, getServerState } from "./serverStoreState";
import type { Category } from "./types";

const log = createLogger("ChannelProcessor");
type P = Record<string, unknown>;
const obj = (v: unknown): P => (v && typeof v === "object" && !Array.isArray(v) ? (v as P) : {});
const str = (v: unknown): string | undefined => (typeof v === "string" && v ? v : undefined);
/** The record an event carries, without the event's own nonce and sequence number. */
const record = (p: P): P => {
  const { nonce: _n, _seq: _s, ...rest } = p;
  return rest;
};

export function channelDragClear(): void {
  window.dispatchEvent(new Event("channelDragClear"));
}

function serverIdOf(p: P): string | undefined {
  return str(p.serverId) ?? str(p.server_id);
}

export function processChannelCreate(payload: unknown, ctx?: RouterContext): void {
  const p = obj(payload);
  const serverId = serverIdOf(p);
  if (!serverId) return;
  const channel = readChannel(p, serverId);
  if (!channel) return;
  const nonce = str(p.nonce);
  if (nonce && channelPendingNonces.has(nonce)) {
    channelPendingNonces.delete(nonce);
    replaceChannel(serverId, nonce, channel);
    return;
  }
  addOrUpdateChannel(channel);
  if (permissionState.getState().permissionSeeds[serverId]) {
    updateServerSeed(serverId, { channelOverwrites: { [channel.id]: readOverwrites(p.permission_overrides ?? p.permissionOverrides ?? []) } });
  }
  invalidateServerList(ctx);
  invalidatePermissions(ctx, serverId);
}

export function processChannelUpdate(payload: unknown, ctx?: RouterContext): void {
  const channel = addOrUpdateChannel(payload);
  invalidateServerList(ctx);
  if (channel) invalidatePermissions(ctx, channel.serverId);
}

export function processChannelDelete(payload: unknown, ctx?: RouterContext): void {
  const p = obj(payload);
  const channelId = str(p.id) ?? str(p.channelId);
  const serverId = serverIdOf(p);
  if (channelId && serverId) {
    removeChannel(channelId, serverId);
    if (permissionState.getState().permissionSeeds[serverId]?.channelOverwrites[channelId]) removeChannelFromSeed(serverId, channelId);
  }
  invalidateServerList(ctx);
  if (serverId) invalidatePermissions(ctx, serverId);
}

export function processChannelReorder(payload: unknown): void {
  channelDragClear();
  const p = obj(payload);
  const inner = obj(p.channel);
  const source = Object.keys(inner).length ? { ...inner, serverId: inner.serverId ?? p.serverId } : p;
  const serverId = serverIdOf(source);
  const id = str(source.id) ?? str(source.channelId) ?? str(source.channel_id);
  if (!serverId || !id || !getServerChannels(serverId).some((c) => c.id === id)) return;
  const patch: P = { id, serverId };
  if ("position" in source) patch.position = source.position;
  if ("categoryId" in source || "category_id" in source) patch.categoryId = source.categoryId ?? source.category_id;
  addOrUpdateChannel(patch);
}

/** Someone moved in or out of these channels: their rows re-render. */
export function bumpChannels(serverId: string | undefined, ids: ReadonlyArray<string | undefined>): void {
  const want = new Set(ids.filter((x): x is string => !!x));
  if (!want.size) return;
  const now = Date.now();
  for (const sid of serverId ? [serverId] : Object.keys(getServerState().serverChannels)) {
    const list = getServerChannels(sid);
    if (list.some((c) => want.has(c.id))) writeServerChannels(sid, list.map((c) => (want.has(c.id) ? { ...c, _lastUpdate: now } : c)));
  }
}

export function processChannelMemberMove(payload: unknown): void {
  const p = obj(payload);
  const from = str(p.fromChannelId);
  bumpChannels(serverIdOf(p), [from, str(p.toChannelId)]);
  const userId = str(p.userId);
  if (userId && from && serverHooks.currentCallChannelId() === from) serverHooks.removeCallParticipant(userId, from);
}

export function processCategoryCreate(payload: unknown, ctx?: RouterContext): void {
  const p = obj(payload);
  const serverId = serverIdOf(p);
  if (!serverId || !str(p.id)) return;
  const category = { ...record(p), serverId } as Category;
  const nonce = str(p.nonce);
  if (nonce && categoryPendingNonces.has(nonce)) {
    categoryPendingNonces.delete(nonce);
    const list = getServerCategories(serverId).filter((c) => c.id !== nonce && c.id !== category.id);
    setServerCategories(serverId, [...list, category]);
    return;
  }
  channelDragClear();
  addServerCategory(serverId, { ...category, channels: [] });
  invalidateServerList(ctx);
}

export function processCategoryUpdate(payload: unknown, ctx?: RouterContext): void {
  channelDragClear();
  const p = obj(payload);
  const serverId = serverIdOf(p);
  const id = str(p.id);
  if (serverId && id) updateServerCategory(serverId, id, { ...record(p), serverId } as Partial<Category>);
  invalidateServerList(ctx);
}

export function processCategoryDelete(payload: unknown, ctx?: RouterContext): void {
  channelDragClear();
  const p = obj(payload);
  const serverId = serverIdOf(p);
  const id = str(p.id) ?? str(p.categoryId);
  if (serverId && id) {
    removeServerCategory(serverId, id);
    reassignChannelsToUncategorized(serverId, id);
  }
  invalidateServerList(ctx);
}

export function processCategoryReorder(payload: unknown): void {
  channelDragClear();
  const p = obj(payload);
  const serverId = serverIdOf(p);
  if (!serverId || !Array.isArray(p.categoryOrders)) return;
  const next = new Map<string, unknown>();
  for (const o of p.categoryOrders as P[]) if (str(o?.categoryId)) next.set(o.categoryId as string, o.position);
  setServerCategories(serverId, getServerCategories(serverId).map((c) => (next.has(c.id) ? { ...c, position: next.get(c.id) as number } : c)));
}

export function processChannelPinsUpdate(payload: unknown): void {
  try {
    serverHooks.channelPinsUpdate(payload);
  } catch (e) {
    log.error("Pin update failed:", e);
  }
}
