// `:name:` in text may mean a server emoji, known only once its server's list loads: texts
// that hold such a word are parsed again when the known names change; others never are.
import { useSyncExternalStore } from "react";
import { emojiByName, emojiNamesVersion, subscribeEmojiNames } from "../emoji/emojiStore";
import { setEmojiByName } from "./emojiNames";

setEmojiByName(emojiByName);

const CANDIDATE = /:[A-Za-z0-9_]+:/;
// Every `:name` followed by a colon, overlapping ones too (`:a:b:` may name `a` or `b`).
const CANDIDATES = /:([A-Za-z0-9_+-]{1,64})(?=:)/g;

/** The server emoji a text may name, as data for a parse elsewhere: [name, id, animated]. */
export function namedEmoji(text: string): [string, string, boolean][] {
  const out = new Map<string, [string, string, boolean]>();
  for (const m of text.matchAll(CANDIDATES)) {
    const name = m[1]!;
    if (out.has(name)) continue;
    const e = emojiByName(name);
    if (e) out.set(name, [name, e.id, e.animated]);
  }
  return [...out.values()];
}

export function useShortcodeVariant(text: string): number {
  const candidate = CANDIDATE.test(text);
  return useSyncExternalStore(subscribeEmojiNames, () => (candidate ? emojiNamesVersion() : 0));
}
