// Signing out: told to the server (logout) or local only (forceLocalLogout), and shared
// with the other open pages.
import { createLogger } from "../logger";
import { API_ENDPOINTS } from "../api/endpoints";
import { authPost } from "./authPost";
import { authState } from "./authState";
import { postAuthMessage } from "./authChannel";
import { sessionHooks } from "./sessionHooks";
import { clearStoredSession, getSessionId } from "./tokens";

const log = createLogger("Auth");

// Counts sign-outs, so a request can tell that the account it was made for has gone.
let signOuts = 0;
export const sessionEpoch = (): number => signOuts;

function signedOutFields() {
  return { user: null, isAuthenticated: false, isLoading: false, jwt: null };
}

async function safely(label: string, step: () => unknown): Promise<void> {
  try {
    await step();
  } catch (e) {
    log.error(label, e);
  }
}

async function tearDownCall(): Promise<void> {
  await safely("Call socket cleanup during sign-out failed:", sessionHooks.callSocketCleanup);
  await safely("Call teardown during sign-out failed:", sessionHooks.callTeardown);
}

// Resets the areas' per-user stores, clears the birth-year prompt and tells the other
// pages. One store's failing reset leaves the others to run.
function resetAndAnnounce(forced: boolean): void {
  for (const { name, reset, whenForced } of sessionHooks.signOutResets) {
    if (forced && !whenForced) continue;
    try {
      reset();
    } catch (e) {
      log.error(`Sign-out reset of ${name} failed:`, e);
    }
  }
  authState.setState({ needsBirthYear: false });
  postAuthMessage({ type: "logged-out", at: Date.now() });
}

/** Clears and resets exactly as a sign-out does (also used after account deletion). */
export function finishSignOut(): void {
  signOuts += 1;
  clearStoredSession();
  authState.setState(signedOutFields());
  resetAndAnnounce(false);
}

export async function logout(): Promise<void> {
  const { jwt } = authState.getState();
  const sessionId = getSessionId();
  authState.setState({ isLoading: true });
  try {
    if (jwt) await authPost(API_ENDPOINTS.AUTH_LOGOUT, { sessionId }, jwt).catch(() => undefined);
    await tearDownCall();
    await sessionHooks.disconnectGateway();
  } catch (e) {
    log.error("Logout error:", e);
  } finally {
    finishSignOut();
  }
}

export function forceLocalLogout(reason: string): void {
  log.warn(`Forcing local logout — ${reason}`);
  signOuts += 1;
  clearStoredSession();
  authState.setState({ ...signedOutFields(), error: null });
  void safely("Gateway disconnect failed:", sessionHooks.disconnectGateway);
  resetAndAnnounce(true);
}

export { tearDownCall };
