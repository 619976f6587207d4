// The browser's online state, followed from page load on.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";

export const onlineState = createStore<{ online: boolean }>()(() => ({ online: navigator.onLine !== false }));

window.addEventListener("online", () => onlineState.setState({ online: true }));
window.addEventListener("offline", () => onlineState.setState({ online: false }));

export function useOnline(): boolean {
  return useStore(onlineState, (s) => s.online);
}
