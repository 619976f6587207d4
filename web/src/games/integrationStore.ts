// The integrations' observable store and their checked events. The registry, the workers and
// the tab fill the store; the live status, the squad board and the recaps listen to the events.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { createLogger } from "../core/logger";
import type { PlayingGame } from "./playingGame";

const log = createLogger("gameIntegrations");

export type IntegrationFeature = { id: string; default?: boolean; title?: string; description?: string };

export type IntegrationManifest = {
  id: string;
  version: string;
  name: string;
  module: string;
  minAppVersion?: string;
  receiver: { type: string; [key: string]: unknown };
  match: { steamAppIds: string[] };
  features: IntegrationFeature[];
};

export type InstalledView = { steamAppId: string; cfgPath: string; cfgPresent: boolean };

export type LiveMatch = {
  map: string;
  mode: string;
  details?: string;
  state?: string;
  roundPhase?: string;
  squad?: SquadState;
};

export type SquadState = {
  team: string;
  map: string;
  alive: boolean;
  helmet: boolean;
  health: number;
  armor: number;
  money: number;
  equipValue: number;
  roundKills: number;
  kills: number;
  assists: number;
  deaths: number;
  [key: string]: unknown;
};

export type MatchRecap = {
  map: string;
  mapLabel: string;
  mode: string;
  modeLabel: string;
  team: string;
  result: "win" | "loss" | "tie" | "unknown";
  myScore: number;
  theirScore: number;
  kills: number;
  assists: number;
  deaths: number;
  mvps: number;
  score: number;
  headshotPct: number;
  rounds: number;
  durationSec: number;
  [key: string]: unknown;
};

export type IntegrationEvent =
  | { type: "matchStart"; map: string; mode: string }
  | { type: "status"; details: string; state: string }
  | { type: "clear" }
  | { type: "roundPhase"; phase: string; round: number }
  | { type: "death"; round: number }
  | { type: "squadState"; state: SquadState }
  | { type: "matchEnd"; recap: MatchRecap };

export type PendingRecap = { integrationId: string; recap: MatchRecap; game: PlayingGame };

export type SquadEntry = { gameId: string; state: SquadState };

export type IntegrationFields = {
  registry: IntegrationManifest[];
  registryLoaded: boolean;
  registryError: string | null;
  installed: Record<string, InstalledView>;
  receiverRunning: boolean;
  /** Integration id → feature id → the user's choice. */
  features: Record<string, Record<string, boolean>>;
  /** Integration id → 0 (never offer again) or the time (ms) until which the offer stays away. */
  dismissed: Record<string, number>;
  live: Record<string, LiveMatch>;
  pendingRecap: PendingRecap | null;
  /** Call member id → their squad state. */
  squad: Record<string, SquadEntry>;
  squadCallId: string | null;
};

export const initialIntegrationFields = (): IntegrationFields => ({
  registry: [],
  registryLoaded: false,
  registryError: null,
  installed: {},
  receiverRunning: false,
  features: {},
  dismissed: {},
  live: {},
  pendingRecap: null,
  squad: {},
  squadCallId: null,
});

/** The user's feature choices and setup-prompt snoozes, kept across restarts. */
export const PREFS_KEY = "corvel-game-integrations";

type Prefs = Pick<IntegrationFields, "features" | "dismissed">;

const isPlainObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** Missing or malformed parts read as empty; values of the wrong kind are skipped. */
export function readIntegrationPrefs(): Prefs {
  const out: Prefs = { features: {}, dismissed: {} };
  let parsed: unknown;
  try {
    parsed = JSON.parse(localStorage.getItem(PREFS_KEY) ?? "null");
  } catch {
    return out;
  }
  if (!isPlainObject(parsed)) return out;
  if (isPlainObject(parsed.features)) {
    for (const [id, choices] of Object.entries(parsed.features)) {
      if (!isPlainObject(choices)) continue;
      const kept: Record<string, boolean> = {};
      for (const [feature, on] of Object.entries(choices)) if (typeof on === "boolean") kept[feature] = on;
      out.features[id] = kept;
    }
  }
  if (isPlainObject(parsed.dismissed)) {
    for (const [id, until] of Object.entries(parsed.dismissed)) if (typeof until === "number" && Number.isFinite(until)) out.dismissed[id] = until;
  }
  return out;
}

export function writeIntegrationPrefs(): void {
  const { features, dismissed } = integrationStore.getState();
  try {
    localStorage.setItem(PREFS_KEY, JSON.stringify({ features, dismissed }));
  } catch {
    // storage full or blocked: the choice still holds for this page
  }
}

export const integrationStore = createStore<IntegrationFields>()(() => ({ ...initialIntegrationFields(), ...readIntegrationPrefs() }));

export function useIntegrationStore<T>(select: (s: IntegrationFields) => T): T {
  return useStore(integrationStore, select);
}

export type IntegrationEventHandler = (integrationId: string, event: IntegrationEvent) => void;

const handlers = new Set<IntegrationEventHandler>();

/** Registers a handler for every accepted event; returns its removal. */
export function onIntegrationEvent(handler: IntegrationEventHandler): () => void {
  // A wrapper so that one function registered twice runs twice, in registration order.
  const entry: IntegrationEventHandler = (id, ev) => handler(id, ev);
  handlers.add(entry);
  return () => {
    handlers.delete(entry);
  };
}

/** One accepted event: `live` first, then every handler; a throwing handler does not stop the rest. */
export function dispatchIntegrationEvent(integrationId: string, event: IntegrationEvent): void {
  const live = integrationStore.getState().live;
  const current = live[integrationId];
  let next: LiveMatch | undefined | null = undefined; // undefined: unchanged; null: removed
  switch (event.type) {
    case "matchStart":
      next = { map: event.map, mode: event.mode };
      break;
    case "clear":
      if (current) next = null;
      break;
    case "status":
      if (current) next = { ...current, details: event.details, state: event.state };
      break;
    case "roundPhase":
      if (current) next = { ...current, roundPhase: event.phase };
      break;
    case "squadState":
      if (current) next = { ...current, squad: event.state };
      break;
    default:
      break;
  }
  if (next !== undefined) {
    const copy = { ...live };
    if (next === null) delete copy[integrationId];
    else copy[integrationId] = next;
    integrationStore.setState({ live: copy });
  }
  for (const h of [...handlers]) {
    try {
      h(integrationId, event);
    } catch (e) {
      log.error("Integration event handler failed:", e);
    }
  }
}

/** False unless installed; then the user's stored choice, else the manifest's default, else false. */
export function isFeatureOn(integrationId: string, featureId: string): boolean {
  const s = integrationStore.getState();
  if (!s.installed[integrationId]) return false;
  const chosen = s.features[integrationId]?.[featureId];
  if (typeof chosen === "boolean") return chosen;
  const manifest = s.registry.find((m) => m.id === integrationId);
  const feature = manifest?.features?.find((f) => f.id === featureId);
  return feature?.default === true;
}
