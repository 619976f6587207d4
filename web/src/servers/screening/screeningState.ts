// Membership screening: the user's status per server and the pending members admins approve.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";

export type ScreeningStatus = "pending_acceptance" | "pending_approval" | "accepted" | (string & {});
export type PendingMember = { userId: string; acceptedAt?: string; name?: string; username?: string; avatarUrl?: string | null };

export type ScreeningFields = {
  screeningStatus: Record<string, ScreeningStatus | null>;
  loading: boolean;
  pendingMembers: Record<string, PendingMember[]>;
  pendingLoading: Record<string, boolean>;
};

export const initialScreeningFields = (): ScreeningFields => ({ screeningStatus: {}, loading: false, pendingMembers: {}, pendingLoading: {} });

export const serverScreeningState = createStore<ScreeningFields>()(() => initialScreeningFields());

export const useScreeningStatus = (serverId: string) => useStore(serverScreeningState, (s) => s.screeningStatus[serverId] ?? null);

const PENDING = new Set(["pending_acceptance", "pending_approval"]);
export const needsScreening = (serverId: string) => PENDING.has(serverScreeningState.getState().screeningStatus[serverId] ?? "");
