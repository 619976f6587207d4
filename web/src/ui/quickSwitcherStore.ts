// Whether the quick switcher is open; opened and closed from anywhere.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";

export const quickSwitcherStore = createStore<{ isOpen: boolean }>()(() => ({ isOpen: false }));

export const openQuickSwitcher = () => quickSwitcherStore.setState({ isOpen: true });
export const closeQuickSwitcher = () => quickSwitcherStore.setState({ isOpen: false });

export function useQuickSwitcherOpen(): boolean {
  return useStore(quickSwitcherStore, (s) => s.isOpen);
}
