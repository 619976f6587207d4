// Account status after sign-in: e-mail verification, the feature tour and birth-year
// flags, and the gate that replaces the application for accounts under review.
import { useEffect } from "react";
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { createLogger } from "../logger";
import { apiFetch } from "../api/apiFetch";
import { ApiError } from "../api/apiError";
import { API_ENDPOINTS } from "../api/endpoints";
import { authState, useAuthState } from "./authState";

const log = createLogger("AuthStatus");

const SHARE_MS = 5000;
const RECHECK_MS = 30_000;

export type AccountStatus = { emailVerified?: boolean; featureTourPending?: boolean; needsBirthYear?: boolean };
export type StatusGate = { type: "pending_verification" | "account_disabled"; underage: boolean } | null;

export const statusGate = createStore<{ gate: StatusGate }>()(() => ({ gate: null }));

export function useStatusGate(): StatusGate {
  return useStore(statusGate, (s) => s.gate);
}

let last: { at: number; answer: Promise<AccountStatus> } | null = null;
let startupPending = true;

/** GET the account status; calls within 5 s of the previous one share its answer. */
export function fetchAccountStatus(): Promise<AccountStatus> {
  if (last && Date.now() - last.at < SHARE_MS) return last.answer;
  const answer = apiFetch<AccountStatus>(API_ENDPOINTS.AUTH_STATUS);
  last = { at: Date.now(), answer };
  return answer;
}

export function applyAccountStatus(s: AccountStatus, withTour: boolean): void {
  authState.setState({
    emailVerified: s?.emailVerified !== false,
    needsBirthYear: s?.needsBirthYear === true,
    ...(withTour ? { featureTourPending: s?.featureTourPending === true } : {}),
  });
}

export async function checkAccountStatus(atStartup: boolean): Promise<void> {
  try {
    applyAccountStatus(await fetchAccountStatus(), atStartup);
  } catch (e) {
    const body = e instanceof ApiError ? (e.body as { type?: unknown; reason?: unknown } | null | undefined) : null;
    if (e instanceof ApiError && e.status === 403 && (body?.type === "pending_verification" || body?.type === "account_disabled")) {
      statusGate.setState({ gate: { type: body.type, underage: body.reason === "underage" } });
      return;
    }
    log.error("Auth status check error:", e);
  }
}

/** Mounted by the main page's root: status at start-up and on each new session, and the e-mail re-check. */
export function useAccountStatusChecks(): void {
  const isAuthenticated = useAuthState((s) => s.isAuthenticated);
  const isLoading = useAuthState((s) => s.isLoading);
  const userId = useAuthState((s) => s.user?.id ?? null);
  const emailVerified = useAuthState((s) => s.emailVerified);
  const gate = useStatusGate();

  useEffect(() => {
    if (isLoading) return;
    // Only the check right after the page's own initialisation is the start-up one.
    const atStartup = startupPending;
    startupPending = false;
    if (!isAuthenticated || gate) return;
    void checkAccountStatus(atStartup);
  }, [isLoading, isAuthenticated, userId, gate]);

  useEffect(() => {
    if (!isAuthenticated || emailVerified) return;
    const recheck = async () => {
      try {
        const s = await fetchAccountStatus();
        if (s?.emailVerified === true) authState.setState({ emailVerified: true });
      } catch (e) {
        log.error("Auth status check error:", e);
      }
    };
    const onFocus = () => void recheck();
    window.addEventListener("focus", onFocus);
    const timer = setInterval(() => {
      if (document.visibilityState === "visible") void recheck();
    }, RECHECK_MS);
    return () => {
      window.removeEventListener("focus", onFocus);
      clearInterval(timer);
    };
  }, [isAuthenticated, emailVerified]);
}

/** Unit tests only. */
export function resetAccountStatusForTests(): void {
  last = null;
  startupPending = true;
  statusGate.setState({ gate: null });
}
