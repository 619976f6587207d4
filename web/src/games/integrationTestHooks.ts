// Test builds only: browser tests drive the integrations and read their state.
import { TEST_HOOKS } from "../core/config";
import { installIntegration, loadRegistry, reloadRegistry, uninstallIntegration } from "./gameIntegrations";
import { integrationStore, onIntegrationEvent, type IntegrationEvent } from "./integrationStore";
import { setPlayingGame, type PlayingGame } from "./playingGame";

export function registerIntegrationTestHooks(register: (name: string, value: unknown) => void): void {
  if (!TEST_HOOKS) return;
  const events: [string, IntegrationEvent][] = [];
  onIntegrationEvent((id, e) => events.push([id, e]));
  register("integrations", {
    state: () => integrationStore.getState(),
    events: () => events,
    setPlayingGame: (g: PlayingGame | null) => setPlayingGame(g),
    loadRegistry,
    reloadRegistry,
    install: (id: string) => {
      const m = integrationStore.getState().registry.find((x) => x.id === id);
      return m ? installIntegration(m) : Promise.reject(new Error(`no entry ${id}`));
    },
    uninstall: uninstallIntegration,
  });
}
