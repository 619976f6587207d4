// The expression picker's state: one for the page, open for one conversation's composer.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import type { PickerTab } from "./types";

export type ExpressionPickerState = { isOpen: boolean; activeTab: PickerTab; channelId: string | null };

export const expressionPicker = createStore<ExpressionPickerState>()(() => ({ isOpen: false, activeTab: "emoji", channelId: null }));

export function open(channelId: string, tab: PickerTab = "emoji"): void {
  expressionPicker.setState({ isOpen: true, activeTab: tab, channelId });
}

export function close(): void {
  if (expressionPicker.getState().isOpen) expressionPicker.setState({ isOpen: false });
}

/** Closes when open for the same channel and the same tab (or no tab given); else opens on the tab. */
export function toggle(channelId: string, tab?: PickerTab): void {
  const s = expressionPicker.getState();
  if (s.isOpen && s.channelId === channelId && (tab === undefined || tab === s.activeTab)) return close();
  open(channelId, tab ?? "emoji");
}

export function setTab(tab: PickerTab): void {
  expressionPicker.setState({ activeTab: tab });
}

export function isOpenFor(channelId: string | null): boolean {
  const s = expressionPicker.getState();
  return s.isOpen && !!channelId && s.channelId === channelId;
}

export function useExpressionPicker(): ExpressionPickerState {
  return useStore(expressionPicker);
}

export const expressionPickerActions = { open, close, toggle, setTab, isOpenFor };

// The conversation whose composer was used last: the composer's /gif opens the picker there.
let activeComposer: string | null = null;

export function setActiveComposer(channelId: string | null): void {
  activeComposer = channelId;
}

export function openGifPicker(): void {
  if (activeComposer) open(activeComposer, "gif");
}
