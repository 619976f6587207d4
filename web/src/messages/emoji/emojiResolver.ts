// Custom emoji by id for tokens whose server's list is not loaded: one map for the page's life,
// filled by batched lookups and by every emoji list that loads. Views subscribe per id.
import { useEffect, useSyncExternalStore } from "react";
import { apiFetch } from "../../core/api/apiFetch";
import { ApiError } from "../../core/api/apiError";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { createLogger } from "../../core/logger";
import type { CustomEmojiRecord } from "./types";

const log = createLogger("EmojiResolver");

export type ResolvedEmoji = { id: string; name: string; url: string; animated: boolean };

export const BATCH_DELAY_MS = 16;
export const BATCH_SIZE = 100;
export const RETRY_DELAYS_MS = [2000, 5000, 15000, 60000] as const;

/** id → emoji, or null once the platform said it knows no such id. */
const known = new Map<string, ResolvedEmoji | null>();
const queued = new Set<string>();
const inFlight = new Set<string>();
const listeners = new Map<string, Set<() => void>>();
let timer: ReturnType<typeof setTimeout> | null = null;
let running = false;
let failures = 0;
let retryAt = 0;
let disabled = false;
/** Bumped on each failure, so views still waiting ask again. */
let failureRound = 0;
const roundListeners = new Set<() => void>();
let requests = 0;
let generation = 0;

function notify(id: string): void {
  const set = listeners.get(id);
  if (set) for (const fn of [...set]) fn();
}

/** The emoji of an id: the record, null when unknown to the platform, undefined when not yet known. */
export function resolvedEmoji(id: string): ResolvedEmoji | null | undefined {
  return known.get(id);
}

export function subscribeEmoji(id: string, fn: () => void): () => void {
  let set = listeners.get(id);
  if (!set) listeners.set(id, (set = new Set()));
  set.add(fn);
  return () => {
    set.delete(fn);
    if (set.size === 0) listeners.delete(id);
  };
}

/** Puts loaded emoji lists (server or personal) into the map. */
export function feedEmojis(list: readonly Pick<CustomEmojiRecord, "id" | "name" | "url" | "animated">[]): void {
  for (const e of list) {
    if (!e?.id || typeof e.url !== "string") continue;
    const prev = known.get(e.id);
    if (prev && prev.name === e.name && prev.url === e.url && prev.animated === !!e.animated) continue;
    known.set(e.id, { id: e.id, name: e.name, url: e.url, animated: !!e.animated });
    notify(e.id);
  }
}

/** A deleted emoji: texts that use it show its name from now on. */
export function forgetEmoji(id: string): void {
  known.set(id, null);
  queued.delete(id);
  notify(id);
}

function schedule(): void {
  if (timer !== null || running || queued.size === 0 || disabled) return;
  const wait = Math.max(BATCH_DELAY_MS, retryAt - Date.now());
  timer = setTimeout(() => {
    timer = null;
    void flush();
  }, wait);
}

/** Asks for an id unless it is known, already asked for, or the lookup is off. */
export function requestEmoji(id: string): void {
  if (disabled || known.has(id) || queued.has(id) || inFlight.has(id)) return;
  queued.add(id);
  schedule();
}

function answerList(body: unknown): unknown[] {
  const data = (body as { data?: unknown } | null)?.data;
  return Array.isArray(data) ? data : [];
}

async function flush(): Promise<void> {
  // A list that loaded meanwhile may have answered some.
  for (const id of queued) if (known.has(id)) queued.delete(id);
  if (disabled || queued.size === 0) return;
  const ids = [...queued].slice(0, BATCH_SIZE);
  const gen = generation;
  for (const id of ids) {
    queued.delete(id);
    inFlight.add(id);
  }
  running = true;
  requests += 1;
  const url = `${API_ENDPOINTS.EMOJI_RESOLVE}?ids=${ids.map(encodeURIComponent).join(",")}`;
  try {
    const body = await apiFetch<unknown>(url, { auth: "optional" });
    if (gen !== generation) return;
    failures = 0;
    retryAt = 0;
    const got = new Set<string>();
    for (const raw of answerList(body)) {
      const e = raw as Partial<ResolvedEmoji> | null;
      if (!e || typeof e.id !== "string" || !inFlight.has(e.id) || typeof e.url !== "string") continue;
      known.set(e.id, { id: e.id, name: typeof e.name === "string" ? e.name : "", url: e.url, animated: !!e.animated });
      got.add(e.id);
    }
    for (const id of ids) {
      inFlight.delete(id);
      if (!got.has(id) && !known.has(id)) known.set(id, null);
      notify(id);
    }
  } catch (e) {
    if (gen !== generation) return;
    for (const id of ids) inFlight.delete(id);
    if (e instanceof ApiError && e.status === 404) {
      disabled = true;
      queued.clear();
      log.warn("Emoji lookup is not offered here; unknown emoji stay as text");
    } else {
      failures += 1;
      retryAt = Date.now() + RETRY_DELAYS_MS[Math.min(failures, RETRY_DELAYS_MS.length) - 1]!;
      log.warn("Emoji lookup failed:", e);
    }
    failureRound += 1;
    for (const fn of [...roundListeners]) fn();
  } finally {
    if (gen === generation) running = false;
  }
  schedule();
}

function subscribeRound(fn: () => void): () => void {
  roundListeners.add(fn);
  return () => void roundListeners.delete(fn);
}
const currentRound = () => failureRound;

/** The emoji of an id for a view, redrawn when it resolves, is renamed or deleted. */
export function useResolvedEmoji(id: string): ResolvedEmoji | null | undefined {
  return useSyncExternalStore(
    (fn) => subscribeEmoji(id, fn),
    () => known.get(id),
  );
}

/**
 * Asks for an id while the view waits for it, and again after each failed lookup. Only views
 * of unknown ids use it, so the known ones run no effect.
 */
export function useEmojiRequest(id: string): void {
  const round = useSyncExternalStore(subscribeRound, currentRound);
  useEffect(() => {
    requestEmoji(id);
  }, [id, round]);
}

/** Lookups sent so far (the benchmark counts them). */
export function resolverRequestCount(): number {
  return requests;
}

/** Test support: a fresh resolver, as on a new page. */
export function resetResolverForTests(): void {
  if (timer !== null) clearTimeout(timer);
  timer = null;
  generation += 1;
  known.clear();
  queued.clear();
  inFlight.clear();
  listeners.clear();
  roundListeners.clear();
  running = false;
  failures = 0;
  retryAt = 0;
  disabled = false;
  failureRound = 0;
  requests = 0;
}
