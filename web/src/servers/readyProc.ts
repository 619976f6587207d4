// The initial state: every server's bundle with SESSION_READY, one server's with
// SERVER_READY and the create and join answers.
import { t } from "@lingui/core/macro";
import type { EventRouter } from "../core/gateway/eventRouter";
import { createLogger } from "../core/logger";
import { dismissNotice, showStickyNotice } from "../ui/dialogs";
import { serverHooks } from "./hooks";
import { setMyTimeout } from "./memberTimeoutState";
import { cleanupAutoRefresh, setPermissionSeeds } from "./permissionState";
import { readChannels, readServer, serverMemberEntry, sessionMemberEntry } from "./readers";
import { getServerState, setServerState } from "./serverStoreState";
import type { Category, Channel, MemberEntry, Server, ServerEntry } from "./types";

const log = createLogger("ReadyProcessor");
export const SESSION_READY_NOTICE = "session-ready-failed";

type ReadState = { lastReadMessageId?: string; lastReadAt?: string; mentionCount?: number };
type SessionReady = {
  servers?: Record<string, ServerEntry>;
  dm_unread_counts?: Record<string, number>;
  read_states?: Record<string, ReadState>;
  user_notification_prefs?: unknown;
  user_notes?: unknown;
  user_keybinds?: unknown;
};

const obj = (v: unknown): Record<string, unknown> => (v && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, unknown>) : {});

function positiveCounts(counts: unknown): [Record<string, number>, number] {
  const out: Record<string, number> = {};
  let total = 0;
  for (const [id, n] of Object.entries(obj(counts))) {
    if (typeof n === "number" && n > 0) {
      out[id] = n;
      total += n;
    }
  }
  return [out, total];
}

function categoriesOf(list: unknown, serverId: string): Category[] {
  if (!Array.isArray(list)) return [];
  return (list as Category[]).map((c) => ({ ...c, serverId: c.serverId ?? serverId }));
}

export function processSessionReady(payload: unknown): void {
  const p = obj(payload) as SessionReady;
  if (!p.servers || typeof p.servers !== "object") {
    log.warn("SESSION_READY without servers; nothing changes");
    return;
  }
  dismissNotice(SESSION_READY_NOTICE);
  try {
    const servers: Server[] = [];
    const serverChannels: Record<string, Channel[]> = {};
    const serverCategories: Record<string, Category[]> = {};
    const unreadCounts: Record<string, number> = {};
    const serverUnreadTotals: Record<string, number> = {};
    const myMemberData: Record<string, MemberEntry> = {};
    const loaded = new Set<string>();
    const seeds: Record<string, unknown> = {};
    const defaults: Record<string, unknown> = {};
    const customizations: Record<string, unknown> = {};
    const tags: Array<[string, unknown[]]> = [];
    for (const [serverId, rawEntry] of Object.entries(p.servers)) {
      const entry = obj(rawEntry) as ServerEntry;
      servers.push(readServer(obj(entry.server), serverId));
      serverChannels[serverId] = readChannels(entry.channels, serverId);
      serverCategories[serverId] = categoriesOf(entry.categories, serverId);
      seeds[serverId] = entry.permission_seed ?? {};
      if (entry.notification_defaults !== undefined) defaults[serverId] = entry.notification_defaults;
      if (entry.server_customization !== undefined) customizations[serverId] = entry.server_customization;
      if (Array.isArray(entry.tag_definitions)) tags.push([serverId, entry.tag_definitions]);
      const [counts, total] = positiveCounts(entry.unread_counts);
      Object.assign(unreadCounts, counts);
      serverUnreadTotals[serverId] = total;
      setMyTimeout(serverId, entry.my_member?.timeoutUntil ?? null);
      const member = sessionMemberEntry(entry.my_member);
      if (member) myMemberData[serverId] = member;
      loaded.add(serverId);
    }
    const patch: Partial<ReturnType<typeof getServerState>> = {
      servers,
      serverChannels,
      serverCategories,
      unreadCounts,
      serverUnreadTotals,
      dmUnreadCounts: { ...(obj(p.dm_unread_counts) as Record<string, number>) },
      myMemberData,
      _loadedServers: loaded,
      isLoading: false,
      error: null,
      _bulkDataLastLoadedAt: Date.now(),
      readStatesHydrated: true,
    };
    const open = getServerState().currentServer;
    if (open) patch.channels = serverChannels[open.id] ?? [];
    if (p.read_states && typeof p.read_states === "object") {
      const localReadMessageIds: Record<string, string> = {};
      const lastReadAt: Record<string, string> = {};
      const mentionCounts: Record<string, number> = {};
      for (const [channelId, rs] of Object.entries(obj(p.read_states) as Record<string, ReadState>)) {
        if (rs?.lastReadMessageId) localReadMessageIds[channelId] = rs.lastReadMessageId;
        if (rs?.lastReadAt) lastReadAt[channelId] = rs.lastReadAt;
        if (typeof rs?.mentionCount === "number" && rs.mentionCount > 0) mentionCounts[channelId] = rs.mentionCount;
      }
      Object.assign(patch, { localReadMessageIds, lastReadAt, mentionCounts });
    }
    setServerState(patch);
    setPermissionSeeds(seeds);
    serverHooks.setUserNotificationPrefs(p.user_notification_prefs);
    serverHooks.setServerNotificationDefaults(defaults);
    serverHooks.setUserNotes(p.user_notes);
    serverHooks.setUserKeybinds(p.user_keybinds);
    serverHooks.setServerCustomizations(customizations);
    for (const [serverId, list] of tags) serverHooks.setTagDefinitions(serverId, list);
    const ids = servers.map((s) => s.id);
    setTimeout(() => {
      cleanupAutoRefresh();
      if (ids.length) void Promise.resolve(serverHooks.fetchScreeningStatuses(ids)).catch((e: unknown) => log.warn("Screening status failed:", e));
    }, 100);
  } catch (e) {
    log.error("SESSION_READY hydration failed:", e);
  }
}

export function processSessionReadyFailed(payload: unknown): void {
  const reason = (obj(payload).reason as string | undefined) ?? "unknown";
  log.error(`SESSION_READY failed: ${reason}`);
  showStickyNotice(SESSION_READY_NOTICE, t`Couldn't load your servers and messages. Check your connection, then reload.`);
}

/** Applies one server's bundle; false when it could not be read. */
export function hydrateServerEntry(serverId: string, rawEntry: unknown): boolean {
  try {
    const entry = obj(rawEntry) as ServerEntry;
    if (!serverId || !entry.server) {
      log.warn(`Server bundle for ${serverId} has no server`);
      return false;
    }
    const server = readServer(obj(entry.server), serverId);
    const channels = readChannels(entry.channels, serverId);
    setMyTimeout(serverId, entry.my_member?.timeoutUntil ?? null);
    const s = getServerState();
    const at = s.servers.findIndex((x) => x.id === serverId);
    const servers = at >= 0 ? s.servers.map((x, i) => (i === at ? { ...x, ...server } : x)) : [...s.servers, server];
    const [counts, total] = positiveCounts(entry.unread_counts);
    const loaded = new Set(s._loadedServers);
    loaded.add(serverId);
    const member = serverMemberEntry(entry.my_member);
    const patch: Partial<typeof s> = {
      servers,
      serverChannels: { ...s.serverChannels, [serverId]: channels },
      serverCategories: { ...s.serverCategories, [serverId]: categoriesOf(entry.categories, serverId) },
      unreadCounts: { ...s.unreadCounts, ...counts },
      serverUnreadTotals: { ...s.serverUnreadTotals, [serverId]: total },
      _loadedServers: loaded,
    };
    if (member) patch.myMemberData = { ...s.myMemberData, [serverId]: member };
    if (s.currentServer?.id === serverId) Object.assign(patch, { currentServer: { ...s.currentServer, ...server }, channels });
    setServerState(patch);
    if (entry.permission_seed) setPermissionSeeds({ [serverId]: entry.permission_seed });
    if (entry.notification_defaults !== undefined) serverHooks.setServerNotificationDefaults({ [serverId]: entry.notification_defaults });
    if (entry.server_customization !== undefined) serverHooks.setServerCustomization(serverId, entry.server_customization);
    if (Array.isArray(entry.tag_definitions) && entry.tag_definitions.length) serverHooks.setTagDefinitions(serverId, entry.tag_definitions);
    return true;
  } catch (e) {
    log.error(`Hydrating server ${serverId} failed:`, e);
    return false;
  }
}

export function registerReadyProcessors(router: Pick<EventRouter, "register">): void {
  router.register("SESSION_READY", processSessionReady);
  router.register("SESSION_READY_FAILED", processSessionReadyFailed);
}
