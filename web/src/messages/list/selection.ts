// Selection mode: the rows picked for a bulk action in one channel.
import { create } from "zustand";

export type SelectionState = {
  active: boolean;
  channelId: string | null;
  selectedIds: Set<string>;
  lastSelectedId: string | null;
};

export const selectionState = create<SelectionState>(() => ({ active: false, channelId: null, selectedIds: new Set(), lastSelectedId: null }));

export const useSelectionActive = (channelId: string | null): boolean => selectionState((s) => s.active && s.channelId === channelId);
export const useIsSelected = (id: string): boolean => selectionState((s) => s.active && s.selectedIds.has(id));

/** A click on a row in selection mode: with Shift, the range from the last selected row. */
export function selectionClick(_id: string, _shift: boolean, _orderedIds: readonly string[]): void {}
