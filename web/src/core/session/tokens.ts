// The access token's claims, and the session kept across restarts: the rotating refresh
// token and session id in local storage, with a marker cookie (never the token itself).
import { COOKIE_DOMAIN } from "../config";
import { createLogger } from "../logger";

const log = createLogger("Auth");

export const REFRESH_TOKEN_KEY = "corvel_refresh_token";
export const SESSION_ID_KEY = "corvel_session_id";
export const MARKER_COOKIE = "corvel_jwt";
const COOKIE_MAX_AGE = 720 * 3600;

export type SessionUser = {
  id: string;
  $id: string;
  email: string;
  name: string;
  username: string;
  avatarUrl: string;
  bannerUrl: string;
  bio: string;
  customStatus: string;
  isOnline: boolean;
  isBot: boolean;
  emailVerification: boolean;
  mfa: boolean;
  labels: string[];
  prefs: Record<string, unknown>;
  [field: string]: unknown;
};

/** The payload of a JWT, or null when it cannot be decoded. */
export function decodeJwtPayload(token: string | null | undefined): Record<string, unknown> | null {
  if (typeof token !== "string") return null;
  const part = token.split(".")[1];
  if (!part) return null;
  try {
    const b64 = part.replace(/-/g, "+").replace(/_/g, "/").padEnd(Math.ceil(part.length / 4) * 4, "=");
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const data: unknown = JSON.parse(new TextDecoder().decode(bytes));
    return data && typeof data === "object" && !Array.isArray(data) ? (data as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/** Expiry in milliseconds since the epoch, or null without a usable `exp` claim. */
export function tokenExpiresAt(token: string | null | undefined): number | null {
  const exp = decodeJwtPayload(token)?.exp;
  return typeof exp === "number" && Number.isFinite(exp) ? exp * 1000 : null;
}

const str = (v: unknown) => (typeof v === "string" ? v : "");

export function userFromToken(token: string): SessionUser | null {
  const claims = decodeJwtPayload(token);
  const id = claims ? str(claims.uid) || str(claims.sub) : "";
  if (!claims || !id) {
    log.error("Failed to parse JWT:", claims ? "no user id in token" : "undecodable token");
    return null;
  }
  return {
    id,
    $id: id,
    email: str(claims.email),
    name: str(claims.username),
    username: str(claims.username),
    avatarUrl: "",
    bannerUrl: "",
    bio: "",
    customStatus: "",
    isOnline: true,
    isBot: false,
    emailVerification: true,
    mfa: claims.aal === "aal2",
    labels: [],
    prefs: {},
  };
}

export function getRefreshToken(): string | null {
  try {
    return localStorage.getItem(REFRESH_TOKEN_KEY);
  } catch {
    return null;
  }
}

export function getSessionId(): string | null {
  try {
    return localStorage.getItem(SESSION_ID_KEY);
  } catch {
    return null;
  }
}

function cookieDomainFor(host: string): string | null {
  const d = COOKIE_DOMAIN.trim().toLowerCase();
  if (!d) return null;
  const h = host.toLowerCase();
  return h === d || h.endsWith(`.${d}`) ? d : null;
}

// Pages on the desktop program's own scheme cannot keep cookies; there the marker is
// simply absent, and nothing depends on it.
function setMarkerCookie(maxAge: number): void {
  try {
    let c = `${MARKER_COOKIE}=${maxAge > 0 ? "1" : ""}; path=/; SameSite=Lax; max-age=${maxAge}`;
    if (location.protocol === "https:") c += "; Secure";
    const domain = cookieDomainFor(location.hostname);
    if (domain) c += `; domain=${domain}`;
    document.cookie = c;
  } catch {
    /* no cookies here */
  }
}

export function storeSession(refreshToken: string, sessionId: string | null | undefined): void {
  try {
    localStorage.setItem(REFRESH_TOKEN_KEY, refreshToken);
    if (sessionId) localStorage.setItem(SESSION_ID_KEY, sessionId);
  } catch (e) {
    log.error("Failed to persist refresh token:", e);
  }
  setMarkerCookie(COOKIE_MAX_AGE);
}

export function clearStoredSession(): void {
  try {
    localStorage.removeItem(REFRESH_TOKEN_KEY);
    localStorage.removeItem(SESSION_ID_KEY);
  } catch {
    /* ignored */
  }
  setMarkerCookie(0);
}
