// Single-flight refresh of the access token. The refresh token rotates on every use, so
// concurrent callers share one request, a fresh result is reused for 5 s, and a token
// another page just announced is taken instead of rotating again.
import { createLogger } from "../logger";
import { API_ENDPOINTS } from "../api/endpoints";
import { authPost, isDefinitiveRefreshError } from "./authPost";
import { authState } from "./authState";
import { onAuthMessage, postAuthMessage } from "./authChannel";
import { forceLocalLogout, sessionEpoch } from "./signOut";
import { getRefreshToken, storeSession } from "./tokens";

const log = createLogger("Auth");

const REUSE_MS = 5000;
const PEER_MS = 3000;
const FORGET_MS = 100;

let lastRefreshAt = 0;
let inflight: Promise<string | null> | null = null;
let peer: { token: string; at: number } | null = null;

function peerToken(): string | null {
  if (peer && Date.now() - peer.at < PEER_MS) {
    authState.setState({ jwt: peer.token });
    return peer.token;
  }
  return null;
}

export function refreshAccessToken(): Promise<string | null> {
  const held = authState.getState().jwt;
  if (held && Date.now() - lastRefreshAt < REUSE_MS) return Promise.resolve(held);
  const fromPeer = peerToken();
  if (fromPeer) return Promise.resolve(fromPeer);
  if (inflight) return inflight;
  const p = doRefresh().finally(() => {
    lastRefreshAt = Date.now();
    setTimeout(() => {
      if (inflight === p) inflight = null;
    }, FORGET_MS);
  });
  inflight = p;
  return p;
}

async function doRefresh(): Promise<string | null> {
  const fromPeer = peerToken();
  if (fromPeer) return fromPeer;
  const refreshToken = getRefreshToken();
  if (!refreshToken) {
    if (authState.getState().isAuthenticated) forceLocalLogout("no refresh token");
    return null;
  }
  const epoch = sessionEpoch();
  try {
    const res = await authPost(API_ENDPOINTS.AUTH_REFRESH, { refreshToken });
    // Signed out meanwhile: the answer is the old account's, and must neither be stored nor
    // sign the next account out.
    if (sessionEpoch() !== epoch) return null;
    if (res.error === "REFRESH_TOKEN_RACE") {
      log.warn("doRefresh: token rotated by parallel request — session preserved");
      lastRefreshAt = Date.now();
      return authState.getState().jwt;
    }
    const accessToken = typeof res.accessToken === "string" ? res.accessToken : "";
    const nextRefresh = typeof res.refreshToken === "string" ? res.refreshToken : "";
    if (!res.success || !accessToken || !nextRefresh) {
      if (isDefinitiveRefreshError(res.error)) forceLocalLogout(res.error ?? "refresh rejected");
      else log.warn("doRefresh: transient failure, keeping session:", res.error ?? res.message ?? "no token");
      return null;
    }
    const sessionId = typeof res.sessionId === "string" ? res.sessionId : null;
    storeSession(nextRefresh, sessionId);
    authState.setState({ jwt: accessToken });
    postAuthMessage({ type: "refreshed", accessToken, refreshToken: nextRefresh, sessionId, at: Date.now() });
    return accessToken;
  } catch (e) {
    log.error("Token refresh failed (network error — keeping state):", e);
    return null;
  }
}

onAuthMessage((msg) => {
  if (msg.type === "logged-out") {
    if (authState.getState().isAuthenticated) forceLocalLogout("peer tab logged out");
    return;
  }
  if (msg.type === "refreshed" && typeof msg.accessToken === "string" && msg.accessToken) {
    const at = typeof msg.at === "number" && Number.isFinite(msg.at) ? msg.at : Date.now();
    peer = { token: msg.accessToken, at };
    lastRefreshAt = at;
    authState.setState({ jwt: msg.accessToken });
    if (typeof msg.refreshToken === "string" && msg.refreshToken) {
      storeSession(msg.refreshToken, typeof msg.sessionId === "string" ? msg.sessionId : null);
    }
  }
});

/** Unit tests only: forget the timing state between cases. */
export function resetRefreshStateForTests(): void {
  lastRefreshAt = 0;
  inflight = null;
  peer = null;
}
