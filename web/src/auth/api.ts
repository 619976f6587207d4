// The sign-in pages' own REST calls; sign-in, registration and restore are the session's.
import { apiFetch } from "../core/api/apiFetch";
import { API_ENDPOINTS } from "../core/api/endpoints";
import { withQuery } from "../core/api/paths";
import type { EmailAnswer } from "./signInRules";

const post = (url: string, body: Record<string, unknown>) => apiFetch<unknown>(url, { method: "POST", body, auth: false });

export const resendVerification = (email: string) => post(API_ENDPOINTS.AUTH_RESEND_VERIFICATION, { email });
export const requestPasswordReset = (email: string) => post(API_ENDPOINTS.AUTH_FORGOT_PASSWORD, { email });
export const resetPassword = (token: string, password: string) => post(API_ENDPOINTS.AUTH_RESET_PASSWORD, { token, password });
export const verifyEmail = (token: string) => post(API_ENDPOINTS.AUTH_VERIFY_EMAIL, { token });

export const askEmail = (email: string) =>
  apiFetch<EmailAnswer>(withQuery(API_ENDPOINTS.CHECK_EMAIL, { email }), { auth: false });

export type CaptchaConfig = { enabled: boolean; siteKey: string; enforcement: string };

export const fetchCaptchaConfig = () => apiFetch<Partial<CaptchaConfig> | null>(API_ENDPOINTS.AUTH_CAPTCHA_CONFIG, { auth: false });

/** Succeeds once the account may use the platform: a 403 while it is under review. */
export const probeApproval = () => apiFetch<unknown>(API_ENDPOINTS.DISCOVER_SERVERS);

/** A failed call's text for the user: the error's message, else the page's fallback. */
export function errorText(e: unknown, fallback: string): string {
  return e instanceof Error && e.message ? e.message : fallback;
}
