// Names for the ids in message text: channels with their server, roles with their colour.
// Views that memoise on these read `resolverVersion`, which moves whenever the answers may.
import { useSyncExternalStore } from "react";
import { serverStoreState } from "./serverStoreState";
import { roleStore } from "./roleStore";
import type { Channel } from "./types";

export type ResolvedChannel = { id: string; name: string; type?: string; serverId?: string; serverName?: string };
export type ResolvedRole = { name: string; color?: string | null };

let version = 0;
const listeners = /* @__PURE__ */ new Set<() => void>();
let watching = false;

function bump(): void {
  version++;
  channelIndex = null;
  roleIndex = null;
  listeners.forEach((l) => l());
}

function watch(): void {
  if (watching) return;
  watching = true;
  serverStoreState.subscribe((s, p) => {
    if (s.servers !== p.servers || s.serverChannels !== p.serverChannels || s.channels !== p.channels || s.currentServer !== p.currentServer) bump();
  });
  roleStore.subscribe((s, p) => {
    if (s.rolesByServerId !== p.rolesByServerId) bump();
  });
}

export function resolverVersion(): number {
  watch();
  return version;
}

function subscribe(l: () => void): () => void {
  watch();
  listeners.add(l);
  return () => listeners.delete(l);
}

export function useResolverVersion(): number {
  return useSyncExternalStore(subscribe, resolverVersion, resolverVersion);
}

let channelIndex: Map<string, ResolvedChannel> | null = null;
let roleIndex: Map<string, ResolvedRole> | null = null;

function channels(): Map<string, ResolvedChannel> {
  watch();
  if (channelIndex) return channelIndex;
  const s = serverStoreState.getState();
  const serverName = new Map(s.servers.map((sv) => [sv.id, sv.name]));
  const out = new Map<string, ResolvedChannel>();
  const add = (c: Channel) => {
    if (!c?.id || out.has(c.id)) return;
    out.set(c.id, { id: c.id, name: c.name ?? "", type: c.type, serverId: c.serverId, serverName: serverName.get(c.serverId) ?? undefined });
  };
  for (const list of Object.values(s.serverChannels)) list.forEach(add);
  s.channels.forEach(add);
  channelIndex = out;
  return out;
}

export function channelResolver(id: string): ResolvedChannel | null {
  return channels().get(id) ?? null;
}

/** A channel of the given server (the open one by default) by id or name. */
export function channelByIdOrName(idOrName: string, serverId = serverStoreState.getState().currentServer?.id): ResolvedChannel | null {
  const byId = channels().get(idOrName);
  if (byId && (!serverId || byId.serverId === serverId)) return byId;
  if (!serverId) return null;
  const lower = idOrName.toLowerCase();
  for (const c of channels().values()) if (c.serverId === serverId && c.name.toLowerCase() === lower) return c;
  return null;
}

export function roleResolver(id: string): ResolvedRole | null {
  watch();
  if (!roleIndex) {
    roleIndex = new Map();
    for (const roles of Object.values(roleStore.getState().rolesByServerId))
      for (const r of roles) if (r?.id && !roleIndex.has(r.id)) roleIndex.set(r.id, { name: r.name ?? "", color: r.color ?? null });
  }
  return roleIndex.get(id) ?? null;
}
