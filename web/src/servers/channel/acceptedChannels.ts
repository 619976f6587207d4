// Age-restricted and terms-gated channels the user agreed to on this device. Local only: the
// gate is a courtesy screen, nothing is asked of the platform.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";

export const ACCEPTED_CHANNELS_KEY = "tessmar:accepted_channels";

type Accepted = Record<string, true>;

/** The stored map; anything unreadable counts as nothing accepted. */
export function readAccepted(text: string | null): Accepted {
  if (!text) return {};
  try {
    const v: unknown = JSON.parse(text);
    if (!v || typeof v !== "object" || Array.isArray(v)) return {};
    return Object.fromEntries(Object.entries(v).filter(([, x]) => x === true)) as Accepted;
  } catch {
    return {};
  }
}

function load(): Accepted {
  try {
    return readAccepted(localStorage.getItem(ACCEPTED_CHANNELS_KEY));
  } catch {
    return {};
  }
}

export const acceptedChannelsStore = createStore<{ accepted: Accepted }>()(() => ({ accepted: load() }));

export function acceptChannel(channelId: string): void {
  // Another window may have accepted others meanwhile.
  const accepted = { ...load(), ...acceptedChannelsStore.getState().accepted, [channelId]: true as const };
  acceptedChannelsStore.setState({ accepted });
  try {
    localStorage.setItem(ACCEPTED_CHANNELS_KEY, JSON.stringify(accepted));
  } catch {
    // Accepted for this page's life.
  }
}

export const useChannelAccepted = (channelId: string): boolean => useStore(acceptedChannelsStore, (s) => s.accepted[channelId] === true);

/** Sign-out: the next person on this device agrees for themselves. */
export function resetAcceptedChannels(): void {
  acceptedChannelsStore.setState({ accepted: {} });
  try {
    localStorage.removeItem(ACCEPTED_CHANNELS_KEY);
  } catch {
    // Nothing stored, or nothing to do.
  }
}
