// The token supply for REST calls, and the lookup of other users by id or name.
import { createLogger } from "../logger";
import { apiFetch } from "../api/apiFetch";
import { API_ENDPOINTS } from "../api/endpoints";
import { withQuery } from "../api/paths";
import { authState } from "./authState";
import { refreshAccessToken } from "./refresh";
import { tokenExpiresAt } from "./tokens";

const log = createLogger("AuthFetch");

const EXPIRY_MARGIN_MS = 30_000;
const USER_TTL_MS = 300_000;
const SWEEP_EVERY_MS = 600_000;
const LOOKUP_GROUP = 10;

/** The held access token unless it expires within 30 s; otherwise a refreshed one. */
export async function getJWT(): Promise<string | null> {
  const jwt = authState.getState().jwt;
  const exp = tokenExpiresAt(jwt);
  if (jwt && exp !== null && exp - Date.now() > EXPIRY_MARGIN_MS) return jwt;
  try {
    return await refreshAccessToken();
  } catch {
    return null;
  }
}

export type UserRecord = Record<string, unknown> & { id: string; $id: string };

export function cleanupExpiredCache(): void {
  const now = Date.now();
  const { userCache, userCacheExpiry } = authState.getState();
  const cache = new Map(userCache);
  const expiry = new Map(userCacheExpiry);
  for (const [id, until] of expiry) {
    if (until <= now) {
      expiry.delete(id);
      cache.delete(id);
    }
  }
  authState.setState({ userCache: cache, userCacheExpiry: expiry, _lastCacheCleanup: now });
}

export function cacheUser(id: string, record: Record<string, unknown>): void {
  const s = authState.getState();
  authState.setState({
    userCache: new Map(s.userCache).set(id, record),
    userCacheExpiry: new Map(s.userCacheExpiry).set(id, Date.now() + USER_TTL_MS),
  });
}

export async function getUserById(userId: string): Promise<UserRecord> {
  if (Date.now() - authState.getState()._lastCacheCleanup >= SWEEP_EVERY_MS) cleanupExpiredCache();
  const s = authState.getState();
  const cached = s.userCache.get(userId);
  const until = s.userCacheExpiry.get(userId);
  if (cached && until !== undefined && until > Date.now()) return cached as UserRecord;
  const answer = await apiFetch<Record<string, unknown>>(withQuery(API_ENDPOINTS.USER_PROFILE, { userId }));
  const inner = answer && typeof answer.user === "object" && answer.user !== null ? (answer.user as Record<string, unknown>) : answer;
  const id = typeof inner.id === "string" ? inner.id : typeof inner.$id === "string" ? inner.$id : userId;
  const record: UserRecord = { ...inner, id, $id: typeof inner.$id === "string" ? inner.$id : id };
  cacheUser(userId, record);
  return record;
}

export async function getUsersByIds(ids: readonly string[]): Promise<Map<string, UserRecord>> {
  const out = new Map<string, UserRecord>();
  const missing: string[] = [];
  const s = authState.getState();
  for (const id of new Set(ids)) {
    const cached = s.userCache.get(id);
    const until = s.userCacheExpiry.get(id);
    if (cached && until !== undefined && until > Date.now()) out.set(id, cached as UserRecord);
    else missing.push(id);
  }
  for (let i = 0; i < missing.length; i += LOOKUP_GROUP) {
    await Promise.all(
      missing.slice(i, i + LOOKUP_GROUP).map(async (id) => {
        try {
          out.set(id, await getUserById(id));
        } catch (e) {
          log.error(`Failed to fetch user ${id}:`, e);
        }
      }),
    );
  }
  return out;
}

export async function checkUsernameExists(username: string): Promise<boolean> {
  try {
    const answer = await apiFetch<{ success?: boolean; exists?: unknown }>(
      withQuery(API_ENDPOINTS.CHECK_USERNAME, { username }),
      { auth: false },
    );
    if (answer?.success && typeof answer.exists === "boolean") return answer.exists;
    return true;
  } catch (e) {
    log.error("Error checking username availability:", e);
    return true;
  }
}

export async function getUserByUsername(username: string): Promise<{ username: string } | null> {
  try {
    const answer = await apiFetch<{ success?: boolean; exists?: unknown; username?: unknown }>(
      withQuery(API_ENDPOINTS.CHECK_USERNAME, { username }),
      { auth: false },
    );
    if (!answer?.success || answer.exists !== true) return null;
    return { username: typeof answer.username === "string" ? answer.username : username };
  } catch (e) {
    log.error("Error checking username availability:", e);
    return null;
  }
}
