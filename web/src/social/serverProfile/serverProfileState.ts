// The one open "Server profile" dialog: any screen (the rail's server menu) asks for it here.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";

export type ServerProfileRequest = { serverId: string; serverName?: string | null; serverIcon?: string | null };

export const serverProfileState = createStore<{ open: ServerProfileRequest | null }>()(() => ({ open: null }));

export const openServerProfile = (request: ServerProfileRequest) => serverProfileState.setState({ open: request });
export const closeServerProfile = () => serverProfileState.setState({ open: null });
export const resetServerProfile = closeServerProfile;
export const useServerProfileRequest = () => useStore(serverProfileState, (s) => s.open);
