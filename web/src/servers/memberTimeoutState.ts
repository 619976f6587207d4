// The user's own time-outs per server: the composer counts them down and the send queue
// asks again when the platform refuses a message for one.
import { useEffect, useState } from "react";
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { apiFetch } from "../core/api/apiFetch";
import { API_ENDPOINTS } from "../core/api/endpoints";
import { authState } from "../core/session/authState";

export type MemberTimeoutFields = { mine: Record<string, number> };

export const memberTimeoutState = createStore<MemberTimeoutFields>()(() => ({ mine: {} }));

function endOf(until: unknown): number | null {
  if (typeof until === "number" && Number.isFinite(until)) return until;
  if (typeof until === "string" && until.trim() !== "") {
    const at = /^\d+$/.test(until.trim()) ? Number(until) : Date.parse(until);
    return Number.isFinite(at) ? at : null;
  }
  return null;
}

/** Stores a future end (epoch ms or ISO text); anything else removes the entry. Past entries go on every write. */
export function setMyTimeout(serverId: string, until: unknown): void {
  if (!serverId) return;
  const now = Date.now();
  const mine: Record<string, number> = {};
  for (const [id, at] of Object.entries(memberTimeoutState.getState().mine)) if (at > now && id !== serverId) mine[id] = at;
  const at = endOf(until);
  if (at !== null && at > now) mine[serverId] = at;
  memberTimeoutState.setState({ mine });
}

export async function refreshMyTimeout(serverId: string): Promise<void> {
  const me = authState.getState().user?.id;
  if (!me || !serverId) return;
  try {
    const res = await apiFetch<{ timeoutUntil?: unknown }>(API_ENDPOINTS.MEMBER_TIMEOUT(serverId, me));
    setMyTimeout(serverId, res?.timeoutUntil ?? null);
  } catch {
    // The next refused send asks again.
  }
}

export function timeoutRemainingSeconds(serverId: string, now = Date.now()): number {
  const at = memberTimeoutState.getState().mine[serverId];
  return at ? Math.max(0, Math.ceil((at - now) / 1000)) : 0;
}

/** Whole seconds left, re-read every second until the end. */
export function useMyTimeoutRemaining(serverId: string | null | undefined): number {
  const until = useStore(memberTimeoutState, (s) => (serverId ? s.mine[serverId] : undefined));
  const [, tick] = useState(0);
  useEffect(() => {
    if (!until) return;
    const timer = setInterval(() => {
      tick((n) => n + 1);
      if (Date.now() >= until) clearInterval(timer);
    }, 1000);
    return () => clearInterval(timer);
  }, [until]);
  return until ? Math.max(0, Math.ceil((until - Date.now()) / 1000)) : 0;
}

const two = (n: number) => String(n).padStart(2, "0");

export function formatTimeoutRemaining(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  if (s >= 86_400) {
    const days = Math.floor(s / 86_400);
    const hours = Math.floor((s % 86_400) / 3600);
    return hours ? `${days}d ${hours}h` : `${days}d`;
  }
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  return h ? `${h}:${two(m)}:${two(s % 60)}` : `${m}:${two(s % 60)}`;
}

export const resetMemberTimeouts = () => memberTimeoutState.setState({ mine: {} });
