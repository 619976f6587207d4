// REST calls of the password, two-factor and session tabs. Answers that carry secrets (the
// enrolment, recovery codes) go straight back to the tab's own state, never into a cache.
import { useQuery } from "@tanstack/react-query";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { apiFetch } from "../../core/api/apiFetch";
import { readTotpStatus } from "./securityRules";

const post = <T,>(url: string, body?: unknown) => apiFetch<T>(url, { method: "POST", body: body ?? {} });

export const TOTP_STATUS_KEY = ["auth", "totp-status"] as const;
export const SESSIONS_KEY = ["auth", "sessions"] as const;

/** Loaded again every time a tab showing it mounts; a failed load keeps what was known. */
export function useTotpStatus() {
  return useQuery({
    queryKey: TOTP_STATUS_KEY,
    queryFn: async () => readTotpStatus(await apiFetch(API_ENDPOINTS.AUTH_TOTP_STATUS)),
    staleTime: 0,
    refetchOnMount: "always",
    retry: false,
  });
}

export const securityApi = {
  changePassword: (currentPassword: string, newPassword: string) => post(API_ENDPOINTS.AUTH_CHANGE_PASSWORD, { currentPassword, newPassword }),
  enroll: () => post<{ uri?: unknown; secret?: unknown }>(API_ENDPOINTS.AUTH_TOTP_ENROLL),
  confirm: (code: string) => post<unknown>(API_ENDPOINTS.AUTH_TOTP_CONFIRM, { code }),
  disable: (code: string) => post(API_ENDPOINTS.AUTH_TOTP_DISABLE, { code }),
  regenerate: (code: string) => post<unknown>(API_ENDPOINTS.AUTH_TOTP_RECOVERY_REGEN, { code }),
  sessions: async () => ((await apiFetch<{ sessions?: unknown }>(API_ENDPOINTS.AUTH_SESSIONS))?.sessions ?? []) as unknown[],
  revokeSession: (sessionId: string) => apiFetch(API_ENDPOINTS.AUTH_SESSION(sessionId), { method: "DELETE" }),
  logoutAll: () => post(API_ENDPOINTS.AUTH_LOGOUT_ALL),
};

/** A failure's message with the server's error code, for the checks on its wording ("invalid", "already"). */
export function failureText(e: unknown): string {
  const code = (e as { body?: { error?: unknown } } | null)?.body?.error;
  const message = e instanceof Error ? e.message : String(e ?? "");
  return typeof code === "string" ? `${message} ${code}` : message;
}
