// What the direct-message page hands to areas built later: the game view opens a started
// session. Until the wiring fills it, a started session opens nothing.
import type { GameSession } from "./gameCatalog";

export type DmPageHooks = {
  openGameSession: (session: GameSession) => void;
};

export const dmPageHooks: DmPageHooks = {
  openGameSession: () => {},
};

export function setDmPageHooks(hooks: Partial<DmPageHooks>): void {
  Object.assign(dmPageHooks, hooks);
}
