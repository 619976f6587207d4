// Processors for the gateway's revocation events; the gateway registers them.
import { createLogger } from "../logger";
import { forceLocalLogout } from "./signOut";
import { getSessionId } from "./tokens";

const log = createLogger("Auth");
export const UNDERAGE_SIGNOUT_KEY = "corvel:underage-signout";

type Payload = { sessionId?: unknown; reason?: unknown } | null | undefined;
const reasonOf = (p: Payload) => (typeof p?.reason === "string" && p.reason ? p.reason : null);

export function processSessionRevoked(payload: Payload): void {
  const sid = payload?.sessionId;
  if (sid !== undefined && sid !== null && sid !== "" && sid !== getSessionId()) {
    log.log("SESSION_REVOKED for another session, ignoring");
    return;
  }
  const reason = reasonOf(payload);
  log.warn("SESSION_REVOKED received, forcing logout:", reason ?? "server-initiated");
  forceLocalLogout(reason ? `socket: ${reason}` : "session revoked");
}

export function processForceLogout(payload: Payload): void {
  const reason = reasonOf(payload) ?? "account_banned";
  log.warn(`Received FORCE_LOGOUT (${reason})`);
  if (reason === "account_underage") {
    try {
      sessionStorage.setItem(UNDERAGE_SIGNOUT_KEY, "1");
    } catch {
      /* the sign-in page then shows no explanation */
    }
  }
  forceLocalLogout(`server: ${reason}`);
}
