// Processors of the gateway's revocation events (registered from ./events).
import { createLogger } from "../logger";
import { ApiError } from "../api/apiError";
import { forceLocalLogout } from "./signOut";
import { getSessionId } from "./tokens";

const log = createLogger("Auth");
export const UNDERAGE_SIGNOUT_KEY = "corvel:underage-signout";

const field = (p: unknown, key: "sessionId" | "reason"): unknown =>
  typeof p === "object" && p !== null ? (p as Record<string, unknown>)[key] : undefined;
const reasonOf = (p: unknown) => {
  const reason = field(p, "reason");
  return typeof reason === "string" && reason ? reason : null;
};

export function processSessionRevoked(payload: unknown): void {
  const sid = field(payload, "sessionId");
  if (sid !== undefined && sid !== null && sid !== "" && sid !== getSessionId()) {
    log.log("SESSION_REVOKED for another session, ignoring");
    return;
  }
  const reason = reasonOf(payload);
  log.warn("SESSION_REVOKED received, forcing logout:", reason ?? "server-initiated");
  forceLocalLogout(reason ? `socket: ${reason}` : "session revoked");
}

export function processForceLogout(payload: unknown): void {
  const reason = reasonOf(payload) ?? "account_banned";
  log.warn(`Received FORCE_LOGOUT (${reason})`);
  if (reason === "account_underage") markUnderageSignOut();
  forceLocalLogout(`server: ${reason}`);
}

function markUnderageSignOut(): void {
  try {
    sessionStorage.setItem(UNDERAGE_SIGNOUT_KEY, "1");
  } catch {
    /* the sign-in page then shows no explanation */
  }
}

/** The platform's answer to a birth year under 13: the account is disabled. */
export function isUnderageRefusal(e: unknown): boolean {
  return e instanceof ApiError && e.status === 403 && (e.body as { type?: unknown } | null | undefined)?.type === "account_underage";
}

/** Signs out locally so that the sign-in page explains the disabled account. */
export function signOutUnderage(): void {
  markUnderageSignOut();
  forceLocalLogout("account_underage");
}
