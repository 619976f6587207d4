// What the home page reads from areas that come later: the voice states, the rail's order
// and the discovery page. Neutral until their owners fill them through setHomeSources.
import { useSyncExternalStore, type ComponentType } from "react";

/** One user's place in voice, as the voice-state store files it. */
export type HomeVoiceState = {
  userId: string;
  serverId?: string | null;
  channelId?: string | null;
  selfMute?: boolean;
  selfDeaf?: boolean;
  selfStream?: boolean;
  userName?: string | null;
  nickname?: string | null;
  avatarUrl?: string | null;
};

/** server id → channel id → user id → state; direct calls sit under `DM_SERVER_KEY`. */
export type HomeVoiceStates = Readonly<Record<string, Readonly<Record<string, Readonly<Record<string, HomeVoiceState>>>>>>;

export const DM_SERVER_KEY = "DM";

type RailServer = { id: string };

export type HomeSources = {
  voiceStates: () => HomeVoiceStates;
  subscribeVoiceStates: (fn: () => void) => () => void;
  /** The servers in the order the rail shows them. */
  railOrder: <S extends RailServer>(servers: readonly S[]) => readonly S[];
  ServerDiscovery: ComponentType;
  /** Loads the direct-message page's code ahead of a likely visit. */
  preloadDmPage: () => void;
};

const NO_VOICE: HomeVoiceStates = Object.freeze({});

export const homeSources: HomeSources = {
  // No voice-state store yet: nobody is in voice, so there is never a live room.
  voiceStates: () => NO_VOICE,
  subscribeVoiceStates: () => () => {},
  // Until the rail keeps an order of its own it shows the server store's.
  railOrder: (servers) => servers,
  ServerDiscovery: () => null,
  preloadDmPage: () => {},
};

export function setHomeSources(parts: Partial<HomeSources>): void {
  Object.assign(homeSources, parts);
}

export function useVoiceStates(): HomeVoiceStates {
  return useSyncExternalStore(homeSources.subscribeVoiceStates, homeSources.voiceStates);
}
