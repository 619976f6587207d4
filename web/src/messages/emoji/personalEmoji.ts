// The user's personal emoji: usable everywhere, seen by everyone in the conversation.
// Interface first; loading and management are filled in by their owner.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import type { CustomEmojiRecord } from "./types";

export type PersonalEmojiStatus = "idle" | "loading" | "ready" | "unavailable" | "error";
export type PersonalEmojiState = { list: CustomEmojiRecord[]; status: PersonalEmojiStatus };

export const personalEmojiStore = createStore<PersonalEmojiState>()(() => ({ list: [], status: "idle" }));

export async function loadPersonalEmoji(): Promise<void> {}
export function searchPersonal(_query: string): CustomEmojiRecord[] {
  return [];
}
export function resetPersonalEmoji(): void {
  personalEmojiStore.setState({ list: [], status: "idle" });
}
export function usePersonalEmoji(): PersonalEmojiState {
  return useStore(personalEmojiStore);
}
