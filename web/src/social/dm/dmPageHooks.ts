// What the direct-message page hands to areas built later: the game view opens a started
// session. Until the wiring fills it, there is nowhere to open one, so no game is offered.
import type { GameSession } from "./gameCatalog";

export type DmPageHooks = {
  openGameSession: ((session: GameSession) => void) | null;
};

export const dmPageHooks: DmPageHooks = {
  openGameSession: null,
};

export function setDmPageHooks(hooks: Partial<DmPageHooks>): void {
  Object.assign(dmPageHooks, hooks);
}
