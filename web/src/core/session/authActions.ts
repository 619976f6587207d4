// The session's actions: restore at start-up, sign-in (with two-factor and the pending
// deletion case), registration, account restore and deletion, and the profile merge.
import { createLogger } from "../logger";
import { API_ENDPOINTS } from "../api/endpoints";
import { authPost, isDefinitiveRefreshError, type AuthAnswer } from "./authPost";
import { authState } from "./authState";
import { cacheUser, getUserById } from "./authFetch";
import { applyAccountStatus, fetchAccountStatus } from "./accountStatus";
import { getDeviceFingerprint } from "./deviceFingerprint";
import { refreshAccessToken } from "./refresh";
import { sessionHooks } from "./sessionHooks";
import { finishSignOut, forceLocalLogout, logout, tearDownCall } from "./signOut";
import {
  clearStoredSession,
  getRefreshToken,
  getSessionId,
  storeSession,
  userFromToken,
  type SessionUser,
} from "./tokens";

const log = createLogger("Auth");

const RACE_RETRIES = 3;
const RACE_WAIT_MS = 150;

let clientBoot = true;

export function setClientBoot(on: boolean): void {
  clientBoot = on;
}

const str = (v: unknown) => (typeof v === "string" ? v : "");

function signedOut(extra: Record<string, unknown> = {}) {
  authState.setState({ user: null, isAuthenticated: false, isLoading: false, jwt: null, _isInitializing: false, ...extra });
}

function tokensOf(res: AuthAnswer): { accessToken: string; refreshToken: string; sessionId: string } | null {
  const accessToken = str(res.accessToken);
  const refreshToken = str(res.refreshToken);
  return accessToken && refreshToken ? { accessToken, refreshToken, sessionId: str(res.sessionId) } : null;
}

function withProfile(user: SessionUser, res: AuthAnswer): SessionUser {
  const profile = res.profile;
  return profile && typeof profile === "object" && !Array.isArray(profile) ? { ...user, ...(profile as object) } : user;
}

async function step(label: string, fn: () => unknown): Promise<void> {
  try {
    await fn();
  } catch (e) {
    log.error(label, e);
  }
}

// Background: merge the user's own record once it arrives, if the session is unchanged. A
// sign-in takes all of it as a restore does: the token names the user by the username only, and
// the panel, the greeting and the user's own messages must show one name on every launch.
function mergeOwnRecord(userId: string): void {
  void getUserById(userId)
    .then((record) => {
      const current = authState.getState().user;
      if (!current || current.id !== userId) return;
      authState.setState({ user: { ...current, ...record } });
    })
    .catch((e: unknown) => log.warn("Own profile fetch failed:", e));
}

export async function initialize(attempt = 0): Promise<void> {
  if (authState.getState()._isInitializing) {
    log.log("Auth store initialization already in progress, skipping...");
    return;
  }
  authState.setState({ _isInitializing: true });
  try {
    const refreshToken = getRefreshToken();
    if (!refreshToken) return signedOut();

    const res = await authPost(API_ENDPOINTS.AUTH_REFRESH, { refreshToken });
    if (res.error === "REFRESH_TOKEN_RACE") {
      authState.setState({ _isInitializing: false });
      if (attempt >= RACE_RETRIES) {
        log.warn("initialize: gave up after 3 RACE retries — leaving token in storage for next reload");
        return signedOut();
      }
      log.warn(`initialize: lost rotation race (attempt ${attempt + 1}/3) — retrying with fresh token`);
      await new Promise((r) => setTimeout(r, RACE_WAIT_MS));
      return initialize(attempt + 1);
    }
    const tokens = res.success ? tokensOf(res) : null;
    if (!tokens) {
      if (isDefinitiveRefreshError(res.error)) {
        log.warn("initialize: definitive refresh rejection, clearing session:", res.error);
        clearStoredSession();
      } else {
        log.warn("initialize: transient refresh failure, keeping token for retry:", res.error ?? res.message);
      }
      return signedOut();
    }
    const user = userFromToken(tokens.accessToken);
    if (!user) {
      clearStoredSession();
      return signedOut();
    }
    storeSession(tokens.refreshToken, tokens.sessionId);
    authState.setState({ user, isAuthenticated: true, isLoading: false, jwt: tokens.accessToken, _isInitializing: false });

    if (clientBoot) {
      await step("Gateway connect failed:", () => sessionHooks.connectGateway(user.id));
      setTimeout(() => void step("voiceState init:", sessionHooks.initVoiceState), 50);
      setTimeout(() => void step("callState init:", sessionHooks.initCallState), 100);
      setTimeout(() => void step("notif init:", sessionHooks.loadNotificationPreferences), 200);
    }
    mergeOwnRecord(user.id);
  } catch (e) {
    log.error("Initialize network error (keeping refresh token for retry):", e);
    signedOut();
  }
}

export async function completeLogin(user: SessionUser, accessToken: string): Promise<boolean> {
  try {
    if (clientBoot) {
      await step("Gateway connect failed:", () => sessionHooks.connectGateway(user.id));
      await step("voiceState init:", sessionHooks.initVoiceState);
      await step("callState init:", sessionHooks.initCallState);
    }
    authState.setState({ user, isAuthenticated: true, isLoading: false, jwt: accessToken });
    mergeOwnRecord(user.id);
    void fetchAccountStatus()
      .then((s) => applyAccountStatus(s, true))
      .catch((e: unknown) => log.warn("Account status after sign-in failed:", e));
    return true;
  } catch (e) {
    log.error("Complete login error:", e);
    authState.setState({ error: e instanceof Error && e.message ? e.message : "Failed to complete login", isLoading: false });
    return false;
  }
}

export type LoginResult =
  | boolean
  | { requires2FA: true; email: string; password: string; userId: string; error: string }
  | { emailNotVerified: true; email: string; message: string }
  | PendingDeletion
  | { loginFailed: true; errorCode: string; message: string };

export type PendingDeletion = {
  accountPendingDeletion: true;
  email: string;
  restoreToken: string;
  hardDeleteAt: string;
  message: string;
};

function pendingDeletion(res: AuthAnswer, email: string): PendingDeletion | null {
  if (res.error !== "ACCOUNT_PENDING_DELETION" || !str(res.restoreToken)) return null;
  return {
    accountPendingDeletion: true,
    email,
    restoreToken: str(res.restoreToken),
    hardDeleteAt: str(res.hardDeleteAt),
    message: str(res.message) || "This account is scheduled for deletion.",
  };
}

async function signInWith(res: AuthAnswer, tokens: { accessToken: string; refreshToken: string; sessionId: string }): Promise<boolean> {
  const user = userFromToken(tokens.accessToken);
  if (!user) {
    authState.setState({ error: "Invalid token received", isLoading: false });
    return false;
  }
  storeSession(tokens.refreshToken, tokens.sessionId);
  return completeLogin(withProfile(user, res), tokens.accessToken);
}

export async function login(email: string, password: string, captchaToken: string): Promise<LoginResult> {
  authState.setState({ isLoading: true, error: null });
  try {
    const fingerprint = await getDeviceFingerprint();
    const res = await authPost(API_ENDPOINTS.AUTH_LOGIN, { email, password, captchaToken, fingerprint });
    if (res.requires2FA) {
      authState.setState({ isLoading: false });
      return { requires2FA: true, email, password, userId: str(res.userId), error: "2FA verification required" };
    }
    if (res.error === "EMAIL_NOT_VERIFIED") {
      authState.setState({ isLoading: false });
      return { emailNotVerified: true, email, message: str(res.message) || "Please verify your email address before signing in." };
    }
    const pending = pendingDeletion(res, email);
    if (pending) {
      authState.setState({ isLoading: false });
      return pending;
    }
    const tokens = res.success ? tokensOf(res) : null;
    if (!tokens) {
      const message = str(res.message) || str(res.error) || "Login failed";
      authState.setState({ error: message, isLoading: false });
      return { loginFailed: true, errorCode: str(res.error), message };
    }
    return await signInWith(res, tokens);
  } catch (e) {
    log.error("Login error:", e);
    authState.setState({ error: (e instanceof Error && e.message) || "Login failed", isLoading: false });
    return false;
  }
}

export class AuthCodeError extends Error {
  code?: string;
  servers?: unknown;
  constructor(message: string, code?: string) {
    super(message);
    this.name = "AuthCodeError";
    if (code) this.code = code;
  }
}

export async function completeMFALogin(
  email: string,
  password: string,
  _ignored: string,
  totpCode: string,
  captchaToken = "",
): Promise<boolean | PendingDeletion> {
  try {
    const fingerprint = await getDeviceFingerprint();
    const res = await authPost(API_ENDPOINTS.AUTH_LOGIN, { email, password, totpCode, captchaToken, fingerprint });
    const pending = pendingDeletion(res, email);
    if (pending) return pending;
    const tokens = res.success ? tokensOf(res) : null;
    if (!tokens) throw new AuthCodeError(str(res.message) || str(res.error) || "2FA verification failed", str(res.error) || undefined);
    if (!userFromToken(tokens.accessToken)) throw new Error("Invalid token");
    return await signInWith(res, tokens);
  } catch (e) {
    log.error("MFA login error:", e);
    throw e;
  }
}

export type RegisterResult =
  | { success: true; autoLoggedIn: boolean; message?: string }
  | { success: false; error: string };

const USERNAME = /^[A-Za-z0-9_-]+$/;
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export async function register(
  email: string,
  password: string,
  name: string,
  username: string,
  captchaToken: string,
  birthYear: number | null,
): Promise<RegisterResult> {
  authState.setState({ isLoading: true, error: null });
  const fail = (error: string): RegisterResult => {
    authState.setState({ error, isLoading: false });
    return { success: false, error };
  };
  if (password.length < 8) return fail("Password must be at least 8 characters long");
  if (!USERNAME.test(username)) return fail("Username can only contain letters, numbers, underscores, and hyphens");
  if (!EMAIL.test(email)) return fail("Please enter a valid email address");
  try {
    const fingerprint = await getDeviceFingerprint();
    const res = await authPost(API_ENDPOINTS.AUTH_REGISTER, { name, username, email, password, captchaToken, fingerprint, birthYear });
    if (!res.success) return fail(str(res.message) || str(res.error) || "Registration failed");
    const tokens = tokensOf(res);
    const user = tokens ? userFromToken(tokens.accessToken) : null;
    if (tokens && user) {
      storeSession(tokens.refreshToken, tokens.sessionId);
      await completeLogin(withProfile(user, res), tokens.accessToken);
      authState.setState({ emailVerified: res.emailVerified !== false });
      return { success: true, autoLoggedIn: true };
    }
    authState.setState({ isLoading: false });
    return { success: true, autoLoggedIn: false, message: str(res.message) || "Account created successfully! Please login." };
  } catch (e) {
    log.error("Registration error:", e);
    return fail((e instanceof Error && e.message) || "Registration failed");
  }
}

export async function restoreAccount(restoreToken: string): Promise<boolean> {
  const res = await authPost(API_ENDPOINTS.AUTH_RESTORE_ACCOUNT, { restoreToken });
  if (!res.success) throw new AuthCodeError(str(res.message) || str(res.error) || "Failed to restore account", str(res.error) || undefined);
  const tokens = tokensOf(res);
  if (!tokens) return false;
  const user = userFromToken(tokens.accessToken);
  if (!user) throw new Error("Invalid token received after restore");
  storeSession(tokens.refreshToken, tokens.sessionId);
  return completeLogin(withProfile(user, res), tokens.accessToken);
}

export async function deleteAccount(currentPassword: string, reason: string): Promise<{ hardDeleteAt: string; graceDays: number }> {
  const { jwt } = authState.getState();
  if (!jwt) throw new Error("Not signed in");
  const res = await authPost(API_ENDPOINTS.AUTH_DELETE_ACCOUNT, { currentPassword, reason }, jwt);
  if (!res.success) {
    const err = new AuthCodeError(str(res.message) || str(res.error) || "Failed to delete account", str(res.error) || undefined);
    if (res.error === "OWNS_SERVERS") err.servers = res.servers;
    throw err;
  }
  await tearDownCall();
  await Promise.resolve(sessionHooks.disconnectGateway()).catch(() => undefined);
  finishSignOut();
  return {
    hardDeleteAt: str(res.hardDeleteAt),
    graceDays: typeof res.graceDays === "number" ? res.graceDays : 14,
  };
}

export function updateUserProfile(partial: Partial<SessionUser>): void {
  const user = authState.getState().user;
  if (!user) return;
  const next = { ...user, ...partial } as SessionUser;
  authState.setState({ user: next });
  const cached = authState.getState().userCache.get(user.id);
  if (cached) cacheUser(user.id, { ...cached, ...partial });
}

export function resetError(): void {
  authState.setState({ error: null });
}

export { forceLocalLogout, getRefreshToken, getSessionId, logout, refreshAccessToken };

/** The session's actions in one object, for callers that pass them around. */
export const AuthActions = {
  initialize: () => initialize(),
  login,
  completeMFALogin,
  register,
  completeLogin,
  restoreAccount,
  logout,
  forceLocalLogout,
  deleteAccount,
  refreshAccessToken,
  updateUserProfile,
  resetError,
  getRefreshToken,
  getSessionId,
  setClientBoot,
};
