// Which messages' reactions to ask for as the window moves: 25 when the first messages
// arrive, then 30 on the side that was just loaded.
export const FIRST_BATCH = 25;
export const SIDE_BATCH = 30;

export type WindowEdge = { first: string | null; last: string | null };

export function reactionBatch(before: WindowEdge | null, ids: readonly string[], loaded: "older" | "newer" | null): string[] {
  if (ids.length === 0) return [];
  if (!before || before.first === null) return ids.slice(0, FIRST_BATCH);
  if (loaded === "older" && ids[0] !== before.first) return ids.slice(0, SIDE_BATCH);
  if (loaded === "newer" && ids[ids.length - 1] !== before.last) return ids.slice(-SIDE_BATCH);
  return [];
}
