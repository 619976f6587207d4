// Server emoji: one list per server, loaded on first need, with usage ranking.
import { useStore } from "zustand";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { getServerState } from "../../servers";
import { feedEmojis, forgetEmoji } from "./emojiResolver";
import { nameRank, rankByUse, recordUse } from "./frecency";
import { createServerLists, type ServerListsState } from "./serverLists";
import type { CustomEmojiRecord } from "./types";

export const EMOJI_FRECENCY_KEY = "corvel_emoji_frecency";

export type EmojiStoreState = ServerListsState<CustomEmojiRecord>;

export function toEmojiRecord(raw: unknown, serverId?: string): CustomEmojiRecord | null {
  const e = raw as Partial<CustomEmojiRecord> | null;
  if (!e || typeof e.id !== "string" || !e.id || typeof e.name !== "string" || typeof e.url !== "string") return null;
  const out: CustomEmojiRecord = { id: e.id, name: e.name, url: e.url, animated: !!e.animated };
  const server = serverId ?? (typeof e.serverId === "string" ? e.serverId : undefined);
  if (server) out.serverId = server;
  if (typeof e.createdAt === "string") out.createdAt = e.createdAt;
  return out;
}

const lists = createServerLists<CustomEmojiRecord>({
  what: "EmojiStore",
  url: (serverId) => API_ENDPOINTS.SERVER_EMOJIS(serverId),
  deleteUrl: (serverId, id) => API_ENDPOINTS.SERVER_EMOJI_DELETE(serverId, id),
  toRecord: toEmojiRecord,
  // Tokens of these emoji need no lookup from now on.
  onList: feedEmojis,
});

export const emojiStore = lists.store;

// Moves whenever the loaded lists change, so texts that name emoji by `:name:` parse again.
let namesVersion = 0;
const nameListeners = new Set<() => void>();
emojiStore.subscribe((now, before) => {
  if (now.byServer === before.byServer) return;
  namesVersion += 1;
  for (const fn of [...nameListeners]) fn();
});

export const emojiNamesVersion = (): number => namesVersion;

export function subscribeEmojiNames(fn: () => void): () => void {
  nameListeners.add(fn);
  return () => void nameListeners.delete(fn);
}

/** Loads a server's emoji; a call while that server's list is on its way shares it. */
export const fetchServerEmojis = lists.fetchServer;

/** Loads the lists of the servers that have none and are not loading one. */
export const fetchMissing = lists.fetchMissing;

/** Adds an emoji to a server. Rejects with the failure. */
export function uploadEmoji(serverId: string, name: string, file: Blob, fileName = "emoji.png"): Promise<CustomEmojiRecord> {
  const form = new FormData();
  form.append("file", file, fileName);
  form.append("name", name);
  return lists.upload(serverId, form);
}

export async function deleteEmoji(serverId: string, emojiId: string): Promise<void> {
  await lists.remove(serverId, emojiId);
  forgetEmoji(emojiId);
}

export function trackUsage(emojiId: string): void {
  recordUse(EMOJI_FRECENCY_KEY, emojiId);
}

export function getFrequentEmojis(serverId: string, limit = 10): CustomEmojiRecord[] {
  return rankByUse(emojiStore.getState().byServer[serverId] ?? [], EMOJI_FRECENCY_KEY, limit);
}

/** Emoji of these servers whose names contain the query, the best fits first. */
export function searchEmojis(query: string, serverIds: readonly string[]): CustomEmojiRecord[] {
  const q = query.trim();
  if (!q) return [];
  const s = emojiStore.getState();
  const found: { e: CustomEmojiRecord; rank: number; at: number }[] = [];
  for (const id of serverIds) {
    for (const e of s.byServer[id] ?? []) {
      const rank = nameRank(e.name, q);
      if (rank >= 0) found.push({ e, rank, at: found.length });
    }
  }
  return found.sort((a, b) => a.rank - b.rank || a.at - b.at).map((x) => x.e);
}

// Lookups over every loaded server, rebuilt only when the lists or the server order change.
type Index = { byId: Map<string, CustomEmojiRecord>; byName: Map<string, CustomEmojiRecord> };
let indexFrom: { lists: EmojiStoreState["byServer"]; servers: unknown } | null = null;
let index: Index = { byId: new Map(), byName: new Map() };

function currentIndex(): Index {
  const lists = emojiStore.getState().byServer;
  const servers = getServerState().servers;
  if (indexFrom && indexFrom.lists === lists && indexFrom.servers === servers) return index;
  // The user's server order decides which server's emoji a shared name means; lists of
  // servers not in it (left since) come after.
  const order = [...servers.map((s) => s.id).filter((id) => lists[id]), ...Object.keys(lists)];
  const next: Index = { byId: new Map(), byName: new Map() };
  for (const id of new Set(order)) {
    for (const e of lists[id] ?? []) {
      next.byId.set(e.id, e);
      if (!next.byName.has(e.name)) next.byName.set(e.name, e);
    }
  }
  indexFrom = { lists, servers };
  index = next;
  return index;
}

export function emojiById(id: string): CustomEmojiRecord | null {
  return currentIndex().byId.get(id) ?? null;
}

export function emojiByName(name: string): CustomEmojiRecord | null {
  return currentIndex().byName.get(name) ?? null;
}

/** The user's servers other than this one, in their order. */
export function otherServerIds(currentServerId: string | null): string[] {
  return getServerState().servers.map((s) => s.id).filter((id) => id !== currentServerId);
}

/** The loaded emoji of the user's other servers, in the user's server order. */
export function otherServersEmojis(currentServerId: string | null): CustomEmojiRecord[] {
  const lists = emojiStore.getState().byServer;
  return otherServerIds(currentServerId).flatMap((id) => lists[id] ?? []);
}

const NONE: CustomEmojiRecord[] = [];
export function useServerEmojis(serverId: string | null): CustomEmojiRecord[] {
  return useStore(emojiStore, (s) => (serverId ? (s.byServer[serverId] ?? NONE) : NONE));
}

/** Test support: the store as on a new page. */
export function resetEmojiStoreForTests(): void {
  indexFrom = null;
  lists.reset();
}
