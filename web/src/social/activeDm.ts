// Which direct conversation is on screen, and whether a path shows a given user's.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";

export const activeDmState = createStore<{ activeDmUserId: string | null }>()(() => ({ activeDmUserId: null }));

export const getActiveDmUserId = (): string | null => activeDmState.getState().activeDmUserId;
export const setActiveDmUserId = (userId: string | null): void => activeDmState.setState({ activeDmUserId: userId || null });
export const resetActiveDm = (): void => setActiveDmUserId(null);
export const useActiveDmUserId = (): string | null => useStore(activeDmState, (s) => s.activeDmUserId);

/** A /dm/ path shows the user when their conversation is the active one, or the path names their id. */
export function pathShowsDm(pathname: string, userId: string): boolean {
  if (!userId || !pathname.startsWith("/dm/")) return false;
  if (getActiveDmUserId() === userId) return true;
  const rest = pathname.slice("/dm/".length).split(/[?#]/)[0]!;
  let decoded = rest;
  try {
    decoded = decodeURIComponent(rest);
  } catch {
    // a malformed escape is taken as it stands
  }
  return rest === userId || decoded === userId;
}
