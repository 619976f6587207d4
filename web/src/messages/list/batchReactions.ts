// Reactions fetched in batches for messages that arrive without them: ids asked for within
// 100 ms go out in one request, entries older than five minutes count as stale and are
// fetched again every 30 s while the page is visible, and at most 400 are kept. The data
// belongs to one conversation and is dropped when another one asks.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { apiFetch } from "../../core/api/apiFetch";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { createLogger } from "../../core/logger";
import type { ReactionMap } from "../store/types";

const log = createLogger("BatchReactions");

export const BATCH_COLLECT_MS = 100;
export const REACTIONS_STALE_MS = 300_000;
export const REACTIONS_REFRESH_MS = 30_000;
export const MAX_REACTION_ENTRIES = 400;

export type BatchReactionsState = {
  conversationKey: string | null;
  reactions: Record<string, ReactionMap>;
  /** Message id → when its data came, in arrival order (the oldest go first when full). */
  reactionTimestamps: Record<string, number>;
};

const initial = (): BatchReactionsState => ({ conversationKey: null, reactions: {}, reactionTimestamps: {} });
export const batchReactionsStore = createStore<BatchReactionsState>()(initial);

type Fetcher = (ids: string[]) => Promise<Record<string, ReactionMap>>;

const fetchFromServer: Fetcher = async (ids) => {
  const res = await apiFetch<{ success?: boolean; reactions?: Record<string, ReactionMap> }>(API_ENDPOINTS.BATCH_REACTIONS, {
    method: "POST",
    body: { messageIds: ids },
  });
  if (!res?.success || !res.reactions || typeof res.reactions !== "object") throw new Error("Reactions not available");
  return res.reactions;
};

let fetcher: Fetcher = fetchFromServer;
let pending = new Set<string>();
let collectTimer: ReturnType<typeof setTimeout> | null = null;
let refreshTimer: ReturnType<typeof setInterval> | null = null;
const inFlight = new Set<string>();

/** Tests replace the request. */
export function setBatchFetcher(f: Fetcher | null): void {
  fetcher = f ?? fetchFromServer;
}

const has = (o: object, k: string) => Object.hasOwn(o, k);

export function isStale(id: string, now = Date.now()): boolean {
  const at = batchReactionsStore.getState().reactionTimestamps;
  return !has(at, id) || now - at[id]! > REACTIONS_STALE_MS;
}

export const getMessageReactions = (id: string): ReactionMap | null => {
  const r = batchReactionsStore.getState().reactions;
  return has(r, id) ? r[id]! : null;
};

export const hasReactions = (id: string): boolean => {
  const map = getMessageReactions(id);
  return !!map && Object.values(map).some((l) => Array.isArray(l) && l.length > 0);
};

/** A name the batch data holds for a user, from any message's reactions. */
export function batchUserName(userId: string): string | null {
  for (const map of Object.values(batchReactionsStore.getState().reactions)) {
    for (const list of Object.values(map)) {
      for (const e of list) if (typeof e === "object" && e.userId === userId && e.userName && e.userName !== "Unknown") return e.userName;
    }
  }
  return null;
}

function store(found: Record<string, ReactionMap>, asked: readonly string[], now: number): void {
  batchReactionsStore.setState((s) => {
    const reactions = { ...s.reactions };
    const reactionTimestamps = { ...s.reactionTimestamps };
    for (const id of asked) {
      // A message the answer leaves out has none.
      reactions[id] = has(found, id) && found[id] && typeof found[id] === "object" ? found[id]! : {};
      delete reactionTimestamps[id];
      reactionTimestamps[id] = now;
    }
    const ids = Object.keys(reactionTimestamps);
    for (const old of ids.slice(0, Math.max(0, ids.length - MAX_REACTION_ENTRIES))) {
      delete reactionTimestamps[old];
      delete reactions[old];
    }
    return { reactions, reactionTimestamps };
  });
}

async function flush(): Promise<void> {
  collectTimer = null;
  const ids = [...pending].filter((id) => !inFlight.has(id));
  pending = new Set();
  if (ids.length === 0) return;
  const key = batchReactionsStore.getState().conversationKey;
  for (const id of ids) inFlight.add(id);
  try {
    const found = await fetcher(ids);
    // An answer for a conversation the user has left is not kept.
    if (batchReactionsStore.getState().conversationKey === key) store(found, ids, Date.now());
  } catch (e) {
    log.warn("Batch reactions failed; keeping what was there:", e);
  } finally {
    for (const id of ids) inFlight.delete(id);
  }
}

function schedule(): void {
  if (collectTimer) clearTimeout(collectTimer);
  collectTimer = setTimeout(() => void flush(), BATCH_COLLECT_MS);
}

function refreshStale(): void {
  if (typeof document !== "undefined" && document.visibilityState !== "visible") return;
  const now = Date.now();
  const stale = Object.keys(batchReactionsStore.getState().reactionTimestamps).filter((id) => isStale(id, now));
  if (stale.length === 0) return;
  for (const id of stale) pending.add(id);
  schedule();
}

function ensureRefresh(): void {
  refreshTimer ??= setInterval(refreshStale, REACTIONS_REFRESH_MS);
}

/** Switches the data to a conversation; another one's entries go. */
function switchConversation(key: string | null): void {
  if (key !== null && batchReactionsStore.getState().conversationKey !== key) {
    clearReactions();
    batchReactionsStore.setState({ conversationKey: key });
  }
}

export function requestMultipleReactions(ids: readonly string[], conversationKey: string | null = null): void {
  switchConversation(conversationKey);
  const now = Date.now();
  let added = false;
  for (const id of ids) {
    if (!id || !isStale(id, now)) continue;
    pending.add(id);
    added = true;
  }
  if (!added) return;
  schedule();
  ensureRefresh();
}

export const requestReactions = (id: string, conversationKey: string | null = null): void => requestMultipleReactions([id], conversationKey);

export function clearReactions(): void {
  if (collectTimer) clearTimeout(collectTimer);
  if (refreshTimer) clearInterval(refreshTimer);
  collectTimer = null;
  refreshTimer = null;
  pending = new Set();
  batchReactionsStore.setState(initial());
}

/** The batch data of one message; re-renders only when that entry changes. */
export const useBatchReactionMap = (id: string): ReactionMap | null =>
  useStore(batchReactionsStore, (s) => (has(s.reactions, id) ? s.reactions[id]! : null));
