// Actions taken on a conversation's messages (Reply) hand the caret to that conversation's
// message box, so what the user types next lands there.
const composers: { key: string; focus: () => void }[] = [];

/** Asks the composer of the conversation `key` to take the focus (the latest mounted, when two show it). */
export function requestComposerFocus(key: string): void {
  composers.findLast((c) => c.key === key)?.focus();
}

/** A mounted composer listens for its conversation; returns the release. */
export function onComposerFocusRequest(key: string, focus: () => void): () => void {
  const entry = { key, focus };
  composers.push(entry);
  return () => {
    const at = composers.indexOf(entry);
    if (at >= 0) composers.splice(at, 1);
  };
}
