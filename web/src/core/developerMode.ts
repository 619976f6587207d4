// The developer-mode switch: extra entries such as "Copy User ID" in menus. Kept on this
// device; a storage that refuses leaves the switch as it is for this page.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";

export const DEVELOPER_MODE_KEY = "corvel_developer_mode";

function read(): boolean {
  try {
    return localStorage.getItem(DEVELOPER_MODE_KEY) === "true";
  } catch {
    return false;
  }
}

export const developerModeStore = createStore<{ enabled: boolean }>()(() => ({ enabled: read() }));

export function setDeveloperMode(enabled: boolean): void {
  developerModeStore.setState({ enabled });
  try {
    localStorage.setItem(DEVELOPER_MODE_KEY, String(enabled));
  } catch {
    // Not kept: the switch holds until the page reloads.
  }
}

export const isDeveloperMode = () => developerModeStore.getState().enabled;
export const useDeveloperMode = () => useStore(developerModeStore, (s) => s.enabled);
