// Server stickers: one list per server, loaded on first need, with usage ranking.
import { useStore } from "zustand";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { nameRank, rankByUse, recordUse } from "./frecency";
import { createServerLists, type ServerListsState } from "./serverLists";
import type { StickerRecord } from "./types";

export const STICKER_FRECENCY_KEY = "corvel_sticker_frecency";

export type StickerStoreState = ServerListsState<StickerRecord>;

const str = (v: unknown) => (typeof v === "string" ? v : "");

export function toStickerRecord(raw: unknown, serverId?: string): StickerRecord | null {
  const e = raw as Partial<StickerRecord> | null;
  if (!e || typeof e.id !== "string" || !e.id || typeof e.url !== "string") return null;
  const out: StickerRecord = {
    id: e.id,
    serverId: serverId ?? str(e.serverId),
    name: str(e.name),
    url: e.url,
    uploaderId: str(e.uploaderId),
    createdAt: str(e.createdAt),
  };
  if (typeof e.description === "string") out.description = e.description;
  if (typeof e.tags === "string") out.tags = e.tags;
  else if (Array.isArray(e.tags)) out.tags = e.tags.filter((t) => typeof t === "string");
  return out;
}

const lists = createServerLists<StickerRecord>({
  what: "StickerStore",
  url: (serverId) => API_ENDPOINTS.SERVER_STICKERS(serverId),
  deleteUrl: (serverId, id) => API_ENDPOINTS.SERVER_STICKER_DELETE(serverId, id),
  toRecord: toStickerRecord,
});

export const stickerStore = lists.store;
export const fetchServerStickers = lists.fetchServer;
export const fetchMissingStickers = lists.fetchMissing;

export type StickerUpload = { file: Blob; fileName?: string; name: string; description?: string; tags?: string };

export function uploadSticker(serverId: string, input: StickerUpload): Promise<StickerRecord> {
  const form = new FormData();
  form.append("file", input.file, input.fileName ?? "sticker.png");
  form.append("name", input.name);
  form.append("description", input.description ?? "");
  form.append("tags", input.tags ?? "");
  return lists.upload(serverId, form);
}

export const deleteSticker = lists.remove;

export function trackStickerUsage(stickerId: string): void {
  recordUse(STICKER_FRECENCY_KEY, stickerId);
}

export function getFrequentStickers(serverId: string, limit = 8): StickerRecord[] {
  return rankByUse(stickerStore.getState().byServer[serverId] ?? [], STICKER_FRECENCY_KEY, limit);
}

const tagsOf = (s: StickerRecord): string[] => (Array.isArray(s.tags) ? s.tags : typeof s.tags === "string" ? s.tags.split(",") : []).map((t) => t.trim()).filter(Boolean);

/** Stickers of these servers whose name, tags or description contain the query, the best fits first. */
export function searchStickers(query: string, serverIds: readonly string[]): StickerRecord[] {
  const q = query.trim();
  if (!q) return [];
  const s = stickerStore.getState();
  const found: { x: StickerRecord; rank: number; at: number }[] = [];
  for (const id of serverIds) {
    for (const x of s.byServer[id] ?? []) {
      const ranks = [x.name, ...tagsOf(x), x.description ?? ""].map((text) => nameRank(text, q)).filter((r) => r >= 0);
      if (ranks.length) found.push({ x, rank: Math.min(...ranks), at: found.length });
    }
  }
  return found.sort((a, b) => a.rank - b.rank || a.at - b.at).map((f) => f.x);
}

export function stickerById(id: string): StickerRecord | null {
  for (const list of Object.values(stickerStore.getState().byServer)) {
    const found = list.find((x) => x.id === id);
    if (found) return found;
  }
  return null;
}

export function stickerByName(name: string): StickerRecord | null {
  for (const list of Object.values(stickerStore.getState().byServer)) {
    const found = list.find((x) => x.name === name);
    if (found) return found;
  }
  return null;
}

const NONE: StickerRecord[] = [];
export function useServerStickers(serverId: string | null): StickerRecord[] {
  return useStore(stickerStore, (s) => (serverId ? (s.byServer[serverId] ?? NONE) : NONE));
}

export const resetStickerStoreForTests = lists.reset;
