// Test builds only: the session and REST client for browser tests, before the sign-in
// screens exist.
import { apiFetch } from "../core/api/apiFetch";
import { API_ENDPOINTS } from "../core/api/endpoints";
import { API_BACKEND, API_BACKEND_CANDIDATES, needsReloadForBackendSwitch } from "../core/api/backends";
import { checkBackendReachability, getReachability } from "../core/api/reachability";
import { registerTestHook } from "./testHooks";
import { AuthActions } from "../core/session/authActions";
import { authState } from "../core/session/authState";
import { processForceLogout, processSessionRevoked } from "../core/session/revocation";

export function registerSessionTestHooks(): void {
  registerTestHook("authActions", AuthActions);
  registerTestHook("session", {
    ...AuthActions,
    state: () => {
      const { user, isAuthenticated, isLoading, error, jwt, emailVerified } = authState.getState();
      return { user, isAuthenticated, isLoading, error, jwt, emailVerified };
    },
    apiFetch: async (url: string, options?: Record<string, unknown>) => {
      try {
        return { ok: true, value: await apiFetch(url, options) };
      } catch (e) {
        const err = e as { name?: string; message?: string; status?: number; body?: unknown };
        return { ok: false, error: { name: err.name, message: err.message, status: err.status, body: err.body } };
      }
    },
    endpoints: API_ENDPOINTS,
    backend: { active: API_BACKEND, candidates: API_BACKEND_CANDIDATES, needsReloadForBackendSwitch },
    checkBackendReachability,
    getReachability,
    processSessionRevoked,
    processForceLogout,
  });
}
