// Server emoji: one list per server, loaded on first need, with usage ranking.
// Interface first; the loading and ranking are filled in by their owner.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import type { CustomEmojiRecord } from "./types";

export type EmojiStoreState = {
  /** Server id → its emoji, once loaded. */
  byServer: Record<string, CustomEmojiRecord[]>;
  loading: Record<string, boolean>;
};

export const emojiStore = createStore<EmojiStoreState>()(() => ({ byServer: {}, loading: {} }));

export async function fetchServerEmojis(_serverId: string): Promise<void> {}
export function fetchMissing(_serverIds: readonly string[]): void {}
export function trackUsage(_emojiId: string): void {}
export function getFrequentEmojis(_serverId: string, _limit = 10): CustomEmojiRecord[] {
  return [];
}
export function searchEmojis(_query: string, _serverIds: readonly string[]): CustomEmojiRecord[] {
  return [];
}
export function emojiById(_id: string): CustomEmojiRecord | null {
  return null;
}
export function emojiByName(_name: string): CustomEmojiRecord | null {
  return null;
}
const NONE: CustomEmojiRecord[] = [];
export function useServerEmojis(serverId: string | null): CustomEmojiRecord[] {
  return useStore(emojiStore, (s) => (serverId ? (s.byServer[serverId] ?? NONE) : NONE));
}
