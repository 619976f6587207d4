// The game catalogue, loaded once per page session; a failed load answers an empty list and
// is tried again on the next ask. And the start of a session with the peer.
import { apiFetch } from "../../core/api/apiFetch";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { createLogger } from "../../core/logger";
import type { CatalogGame } from "./dmTexts";

const log = createLogger("GameCatalog");

let loaded: CatalogGame[] | null = null;
let running: Promise<CatalogGame[]> | null = null;

const isGame = (g: unknown): g is CatalogGame =>
  !!g && typeof g === "object" && typeof (g as CatalogGame).id === "string" && typeof (g as CatalogGame).name === "string";

export function loadGameCatalog(): Promise<CatalogGame[]> {
  if (loaded) return Promise.resolve(loaded);
  running ??= apiFetch<{ games?: unknown }>(API_ENDPOINTS.GAMES_CATALOG)
    .then((a) => {
      loaded = Array.isArray(a?.games) ? a.games.filter(isGame) : [];
      return loaded;
    })
    .catch((e: unknown) => {
      log.warn("Game catalogue failed:", e);
      return [];
    })
    .finally(() => {
      running = null;
    });
  return running;
}

export function resetGameCatalog(): void {
  loaded = null;
  running = null;
}

export type GameSession = { id: string; gameId: string; [field: string]: unknown };

/** Starts a game with the peer (or alone); throws when the service refuses. */
export async function startGameSession(gameId: string, peerId: string, solo: boolean): Promise<GameSession> {
  const a = await apiFetch<{ success?: boolean; session?: GameSession }>(API_ENDPOINTS.GAMES_SESSIONS, {
    method: "POST",
    body: { gameId, dmChannelId: peerId, solo },
  });
  if (!a?.session || typeof a.session.id !== "string") throw new Error("No session");
  return a.session;
}
