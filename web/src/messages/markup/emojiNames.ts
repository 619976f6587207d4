// Server emoji by name, as the inline rules see them: the emoji store's on the page; in the
// parse worker, the names the page sent with the text.
export type EmojiByName = (name: string) => { id: string; animated: boolean } | null;

let lookup: EmojiByName = () => null;

export function setEmojiByName(fn: EmojiByName): void {
  lookup = fn;
}

export const customEmojiByName: EmojiByName = (name) => lookup(name);

/** Runs `fn` with these names as the only server emoji known, then restores the lookup. */
export function withEmojiNames<T>(names: readonly [string, string, boolean][], fn: () => T): T {
  const known = new Map(names.map(([name, id, animated]) => [name, { id, animated }]));
  const before = lookup;
  lookup = (name) => known.get(name) ?? null;
  try {
    return fn();
  } finally {
    lookup = before;
  }
}
