// Which users the platform has banned, looked up in batches and shared by every view.
import { useSyncExternalStore } from "react";
import { createLogger } from "../logger";
import { apiFetch } from "../api/apiFetch";
import { API_ENDPOINTS } from "../api/endpoints";

const log = createLogger("PlatformBan");
const BATCH = 200;

const banned = new Map<string, boolean>();
const inFlight = new Set<string>();
const listeners = new Set<() => void>();
let version = 0;

function notify(): void {
  version += 1;
  for (const l of listeners) {
    try {
      l();
    } catch {
      /* one listener's fault stays its own */
    }
  }
}

export async function requestBanStatus(userIds: readonly string[]): Promise<void> {
  const todo = [...new Set(userIds)].filter((id) => id && !banned.has(id) && !inFlight.has(id));
  if (todo.length === 0) return;
  for (const id of todo) inFlight.add(id);
  const batches: string[][] = [];
  for (let i = 0; i < todo.length; i += BATCH) batches.push(todo.slice(i, i + BATCH));
  await Promise.all(
    batches.map(async (batch) => {
      try {
        const answer = await apiFetch<{ banned?: unknown }>(API_ENDPOINTS.USER_BAN_STATUS, {
          method: "POST",
          body: { userIds: batch },
        });
        const list = new Set(Array.isArray(answer?.banned) ? answer.banned.filter((v) => typeof v === "string") : []);
        let changed = false;
        for (const id of batch) {
          const value = list.has(id);
          if (banned.get(id) !== value) changed = true;
          banned.set(id, value);
        }
        if (changed) notify();
      } catch (e) {
        log.error("Ban-status lookup failed:", e);
      } finally {
        for (const id of batch) inFlight.delete(id);
      }
    }),
  );
}

export function setBanStatus(userId: string, isBanned: boolean): void {
  if (!userId || banned.get(userId) === isBanned) return;
  banned.set(userId, isBanned);
  notify();
}

export function isPlatformBanned(userId: string | null | undefined): boolean {
  return !!userId && banned.get(userId) === true;
}

function subscribe(l: () => void): () => void {
  listeners.add(l);
  return () => listeners.delete(l);
}

export function useIsPlatformBanned(userId: string | null | undefined): boolean {
  useSyncExternalStore(subscribe, () => version);
  return isPlatformBanned(userId);
}

/** Unit tests only. */
export function resetPlatformBanForTests(): void {
  banned.clear();
  inFlight.clear();
  version = 0;
}
