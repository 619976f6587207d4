// `:name:` in text may mean a server emoji, known only once its server's list loads: texts
// that hold such a word are parsed again when the known names change; others never are.
import { useSyncExternalStore } from "react";
import { emojiNamesVersion, subscribeEmojiNames } from "../emoji/emojiStore";

const CANDIDATE = /:[A-Za-z0-9_]+:/;

export function useShortcodeVariant(text: string): number {
  const candidate = CANDIDATE.test(text);
  return useSyncExternalStore(subscribeEmojiNames, () => (candidate ? emojiNamesVersion() : 0));
}
