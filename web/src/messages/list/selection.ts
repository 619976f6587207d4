// Selection mode: the rows picked for a bulk action in one channel. While it is on, a click on
// a row of that channel's list toggles it (Shift picks the range from the last one picked)
// instead of reaching the row, and Escape leaves the mode.
import { create } from "zustand";

export type SelectionState = {
  active: boolean;
  channelId: string | null;
  selectedIds: Set<string>;
  lastSelectedId: string | null;
  serverId: string | null;
};

const idle = (): SelectionState => ({ active: false, channelId: null, selectedIds: new Set(), lastSelectedId: null, serverId: null });

export const selectionState = create<SelectionState>(idle);

export const useSelectionActive = (channelId: string | null): boolean => selectionState((s) => s.active && s.channelId === channelId);
export const useIsSelected = (id: string): boolean => selectionState((s) => s.active && s.selectedIds.has(id));

type Mode = { open: (channelId: string) => void; close: () => void };
let mode: Mode | null = null;

/** The floating bar and the page listeners that come with the mode (set by the bar's module). */
export function setSelectionModeUi(ui: Mode | null): void {
  mode = ui;
}

export function enterSelectionMode(channelId: string, serverId: string | null = null): void {
  const s = selectionState.getState();
  if (s.active && s.channelId === channelId) return;
  if (s.active) mode?.close();
  selectionState.setState({ active: true, channelId, serverId, selectedIds: new Set(), lastSelectedId: null });
  mode?.open(channelId);
}

export function exitSelectionMode(): void {
  if (!selectionState.getState().active) return;
  selectionState.setState(idle());
  mode?.close();
}

export function toggleMessageSelection(id: string): void {
  selectionState.setState((s) => {
    if (!s.active) return s;
    const selectedIds = new Set(s.selectedIds);
    if (selectedIds.has(id)) selectedIds.delete(id);
    else selectedIds.add(id);
    return { selectedIds, lastSelectedId: id };
  });
}

/** Adds every id between `from` and `to` (either order) of the list's order. */
export function selectMessageRange(from: string, to: string, orderedIds: readonly string[]): void {
  const a = orderedIds.indexOf(from);
  const b = orderedIds.indexOf(to);
  if (b < 0) return;
  if (a < 0) return toggleMessageSelection(to);
  const [lo, hi] = a < b ? [a, b] : [b, a];
  selectionState.setState((s) => {
    if (!s.active) return s;
    const selectedIds = new Set(s.selectedIds);
    for (const id of orderedIds.slice(lo, hi + 1)) selectedIds.add(id);
    return { selectedIds, lastSelectedId: to };
  });
}

export function selectAll(ids: readonly string[]): void {
  selectionState.setState((s) => (s.active ? { selectedIds: new Set(ids), lastSelectedId: ids.at(-1) ?? s.lastSelectedId } : s));
}

/** A click on a row in selection mode: with Shift, the range from the last selected row. */
export function selectionClick(id: string, shift: boolean, orderedIds: readonly string[]): void {
  const last = selectionState.getState().lastSelectedId;
  if (shift && last && last !== id) selectMessageRange(last, id, orderedIds);
  else toggleMessageSelection(id);
}
