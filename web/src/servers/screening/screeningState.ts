// Membership screening: the user's status per server and the pending members admins approve.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { apiFetch } from "../../core/api/apiFetch";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { createLogger } from "../../core/logger";
import { railHooks } from "../rail/railHooks";

const log = createLogger("Screening");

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
export const usePendingMembers = (serverId: string) => useStore(serverScreeningState, (s) => s.pendingMembers[serverId]);

const PENDING = new Set(["pending_acceptance", "pending_approval"]);
const get = () => serverScreeningState.getState();
const statusOf = (v: unknown): ScreeningStatus | null => (typeof v === "string" && v ? v : null);

export const needsScreening = (serverId: string) => PENDING.has(get().screeningStatus[serverId] ?? "");

export function setStatus(serverId: string, status: ScreeningStatus | null): void {
  serverScreeningState.setState({ screeningStatus: { ...get().screeningStatus, [serverId]: status } });
}

/** The user's status in one server; null when the platform could not say. */
export async function checkStatus(serverId: string): Promise<ScreeningStatus | null> {
  try {
    const res = await apiFetch<{ status?: unknown }>(API_ENDPOINTS.SERVER_SCREENING_STATUS(serverId));
    const status = statusOf(res?.status);
    setStatus(serverId, status);
    return status;
  } catch (e) {
    log.warn(`Screening status of ${serverId} failed:`, e);
    return null;
  }
}

/** Every listed server's status at once; a failure leaves what the store has. */
export async function bulkCheck(serverIds: readonly string[]): Promise<void> {
  if (serverIds.length === 0) return;
  serverScreeningState.setState({ loading: true });
  try {
    const res = await apiFetch<{ statuses?: Record<string, unknown> }>(API_ENDPOINTS.SERVER_SCREENING_BULK_STATUS, { method: "POST", body: { serverIds } });
    const statuses: Record<string, ScreeningStatus | null> = {};
    for (const [id, v] of Object.entries(res?.statuses ?? {})) statuses[id] = statusOf(v);
    serverScreeningState.setState({ screeningStatus: { ...get().screeningStatus, ...statuses } });
  } catch {
    // The bulk check is silent: the gate keeps the statuses it had.
  } finally {
    serverScreeningState.setState({ loading: false });
  }
}

export async function acceptScreening(serverId: string): Promise<{ success: boolean; status?: ScreeningStatus | null; error?: string }> {
  try {
    const res = await apiFetch<{ status?: unknown }>(API_ENDPOINTS.SERVER_ACCEPT_SCREENING(serverId), { method: "POST", body: {} });
    const status = statusOf(res?.status);
    if (status) setStatus(serverId, status);
    return { success: true, status };
  } catch (e) {
    return { success: false, error: e instanceof Error ? e.message : String(e) };
  }
}

export async function fetchPending(serverId: string): Promise<PendingMember[]> {
  serverScreeningState.setState({ pendingLoading: { ...get().pendingLoading, [serverId]: true } });
  let list: PendingMember[] = [];
  try {
    const res = await apiFetch<{ pending?: PendingMember[] }>(API_ENDPOINTS.SERVER_SCREENING_PENDING(serverId));
    const raw = Array.isArray(res?.pending) ? res.pending.filter((p) => p && typeof p.userId === "string") : [];
    list = await Promise.all(
      raw.map(async (p) => {
        try {
          const profile = await railHooks.fetchProfile(p.userId);
          return profile ? { ...p, name: profile.name ?? undefined, username: profile.username ?? undefined, avatarUrl: profile.avatarUrl ?? null } : p;
        } catch {
          return p;
        }
      }),
    );
  } catch (e) {
    log.warn(`Pending members of ${serverId} failed:`, e);
    list = [];
  }
  serverScreeningState.setState({ pendingMembers: { ...get().pendingMembers, [serverId]: list }, pendingLoading: { ...get().pendingLoading, [serverId]: false } });
  return list;
}

export function removePending(serverId: string, userId: string): void {
  const list = get().pendingMembers[serverId];
  if (!list?.some((p) => p.userId === userId)) return;
  serverScreeningState.setState({ pendingMembers: { ...get().pendingMembers, [serverId]: list.filter((p) => p.userId !== userId) } });
}

export async function approveUser(serverId: string, userId: string): Promise<{ success: boolean; error?: string }> {
  try {
    await apiFetch(API_ENDPOINTS.SERVER_SCREENING_APPROVE(serverId), { method: "POST", body: { userId } });
    removePending(serverId, userId);
    return { success: true };
  } catch (e) {
    return { success: false, error: e instanceof Error ? e.message : String(e) };
  }
}

export function resetScreening(): void {
  serverScreeningState.setState(initialScreeningFields(), true);
}

/** The store's operations under the names the screens use. */
export const ScreeningActions = { checkStatus, bulkCheck, acceptScreening, fetchPending, approveUser, removePending, needsScreening, setStatus, reset: resetScreening };
