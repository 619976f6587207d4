// Test builds only: browser tests drive the integrations and read their state.
import { TEST_HOOKS } from "../core/config";
import { installIntegration, loadRegistry, reloadRegistry, uninstallIntegration } from "./gameIntegrations";
import { dispatchIntegrationEvent, integrationStore, onIntegrationEvent, type IntegrationEvent } from "./integrationStore";
import { getPlayingGame, setPlayingGame, type PlayingGame } from "./playingGame";

export function registerIntegrationTestHooks(register: (name: string, value: unknown) => void): void {
  if (!TEST_HOOKS) return;
  const events: [string, IntegrationEvent][] = [];
  onIntegrationEvent((id, e) => events.push([id, e]));
  register("integrations", {
    state: () => integrationStore.getState(),
    events: () => events,
    playingGame: () => getPlayingGame(),
    setPlayingGame: (g: PlayingGame | null) => setPlayingGame(g),
    // An accepted event as a module's worker would hand it on.
    dispatch: (id: string, e: IntegrationEvent) => dispatchIntegrationEvent(id, e),
    loadRegistry,
    reloadRegistry,
    install: (id: string) => {
      const m = integrationStore.getState().registry.find((x) => x.id === id);
      return m ? installIntegration(m) : Promise.reject(new Error(`no entry ${id}`));
    },
    uninstall: uninstallIntegration,
  });
}
