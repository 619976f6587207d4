// Public cards of servers the user is not in, for forwarded headers: fetched once per server
// however many messages ask, and a server without one (404) is never asked again.
import { useEffect, useSyncExternalStore } from "react";
import { apiFetch } from "../../core/api/apiFetch";
import { ApiError } from "../../core/api/apiError";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { withSegments } from "../../core/api/paths";
import { createLogger } from "../../core/logger";

const log = createLogger("PublicCards");

export type PublicServerCard = { id: string; name: string; icon?: string | null; summary?: string | null; description?: string | null; memberCount?: number | null };

/** Server id → its card, or null when it has none. */
const cards = new Map<string, PublicServerCard | null>();
const inFlight = new Set<string>();
const listeners = new Set<() => void>();
let version = 0;

function changed(): void {
  version += 1;
  listeners.forEach((l) => l());
}

export async function loadPublicCard(serverId: string): Promise<void> {
  if (!serverId || cards.has(serverId) || inFlight.has(serverId)) return;
  inFlight.add(serverId);
  try {
    const card = await apiFetch<PublicServerCard>(withSegments(`${API_ENDPOINTS.BASE_URL}/api/servers`, serverId, "public"));
    cards.set(serverId, card && typeof card === "object" && card.id ? card : null);
    changed();
  } catch (e) {
    if (e instanceof ApiError && e.status === 404) {
      cards.set(serverId, null);
      changed();
    } else log.warn(`Public card of ${serverId} failed:`, e);
  } finally {
    inFlight.delete(serverId);
  }
}

function subscribe(l: () => void): () => void {
  listeners.add(l);
  return () => listeners.delete(l);
}

/** The card of a server the user is not in; `wanted` false skips the fetch. */
export function usePublicCard(serverId: string | null | undefined, wanted: boolean): PublicServerCard | null {
  useSyncExternalStore(subscribe, () => version);
  useEffect(() => {
    if (wanted && serverId) void loadPublicCard(serverId);
  }, [serverId, wanted]);
  return (wanted && serverId && cards.get(serverId)) || null;
}

/** Unit tests only. */
export function resetPublicCards(): void {
  cards.clear();
  inFlight.clear();
}
