// The squad board's socket traffic. The board's own listener sits on the socket service
// directly: it is one feature's data, not routed through the gateway's processors.
import { socketService } from "../core/gateway/socketService";
import type { SquadState } from "./integrationStore";

export type GameStateUpdate = { userId?: unknown; callId?: unknown; gameId?: unknown; state?: unknown };

export function gameStateUpdate(gameId: string, state: SquadState): void {
  socketService.emit("gameStateUpdate", { gameId, state });
}

export function gameStateClear(): void {
  socketService.emit("gameStateClear", {});
}

/** Listens to call members' squad states; returns the removal. */
export function onGameStateUpdate(handler: (update: GameStateUpdate) => void): () => void {
  return socketService.on("GAME_STATE_UPDATE", (payload: unknown) => {
    handler(payload && typeof payload === "object" ? (payload as GameStateUpdate) : {});
  });
}
