// Profiles looked up for cards and lists, each kept for a minute; lookups for the same key
// share one request.
import { apiFetch } from "../core/api/apiFetch";
import { API_BACKEND } from "../core/api/backends";
import { setBanStatus } from "../core/session/platformBan";

export const PROFILE_TTL_MS = 60_000;

export type UserProfile = { id: string; [key: string]: unknown };

const USER_KEYS = [
  "id", "$id", "name", "username", "avatarUrl", "isBot",
  "bannerUrl", "accentColor", "primaryColor", "secondaryColor", "profileEffectUrl", "profileEffectOpacity", "avatarDecoration", "avatarDecorationUrl", "primaryTag",
  "bio", "customStatus", "pronouns", "birthday", "socialLinks", "recentActivities",
  "lastSeen", "isOnline", "statusType", "statusText", "statusEmoji",
  "activityName", "activityType", "activityStartedAt", "activityAppId", "activityIconHash", "activityDetails", "activityState",
  "isBanned", "bannedAt",
];
const MEMBER_KEYS = ["nickname", "serverAvatar", "serverTag", "serverTagColor", "serverTagEmoji", "serverTagId", "joinedAt", "isOwner", "roles"];

type Entry = { profile: UserProfile; expires: number; timer: ReturnType<typeof setTimeout> };

const cache = new Map<string, Entry>();
const pending = new Map<string, Promise<UserProfile>>();
// A cleared cache forgets running lookups: their answers are not stored.
let epoch = 0;

export const profileKey = (userId: string, serverId?: string | null) => `${userId}:${serverId || "_"}`;

const empty = (v: unknown) => v === undefined || v === null || v === "" || (Array.isArray(v) && v.length === 0);

/** A profile from the answer's user record and, when present, its non-empty member fields. */
export function buildProfile(answer: Record<string, unknown>): UserProfile {
  const user = (answer.user && typeof answer.user === "object" ? answer.user : answer) as Record<string, unknown>;
  const out: Record<string, unknown> = {};
  for (const k of USER_KEYS) if (user[k] !== undefined) out[k] = user[k];
  const registered = user.createdAt ?? user.created_at ?? user.registered;
  if (registered !== undefined) out.registered = registered;
  const member = answer.serverMember;
  if (member && typeof member === "object") for (const k of MEMBER_KEYS) {
    const v = (member as Record<string, unknown>)[k];
    if (!empty(v)) out[k] = v;
  }
  return out as UserProfile;
}

function store(key: string, profile: UserProfile): void {
  const old = cache.get(key);
  if (old) clearTimeout(old.timer);
  const timer = setTimeout(() => {
    if (cache.get(key)?.timer === timer) cache.delete(key);
  }, PROFILE_TTL_MS);
  cache.set(key, { profile, expires: Date.now() + PROFILE_TTL_MS, timer });
}

export function getCachedProfile(userId: string, serverId?: string | null): UserProfile | null {
  const e = cache.get(profileKey(userId, serverId));
  return e && e.expires > Date.now() ? e.profile : null;
}

export function fetchUserProfile(userId: string, serverId?: string | null): Promise<UserProfile> {
  const key = profileKey(userId, serverId);
  const live = getCachedProfile(userId, serverId);
  if (live) return Promise.resolve(live);
  const running = pending.get(key);
  if (running) return running;
  const mine = epoch;
  const query = `userId=${encodeURIComponent(userId)}${serverId ? `&serverId=${encodeURIComponent(serverId)}` : ""}`;
  const lookup = apiFetch<Record<string, unknown>>(`${API_BACKEND}/get_profile?${query}`)
    .then((answer) => {
      const profile = buildProfile(answer ?? {});
      if (typeof profile.isBanned === "boolean") setBanStatus(userId, profile.isBanned);
      if (mine === epoch) store(key, profile);
      return profile;
    })
    .finally(() => {
      if (pending.get(key) === lookup) pending.delete(key);
    });
  pending.set(key, lookup);
  return lookup;
}

export function invalidateProfile(userId: string, serverId?: string | null): void {
  const key = profileKey(userId, serverId);
  const e = cache.get(key);
  if (e) clearTimeout(e.timer);
  cache.delete(key);
}

export function clearProfileCache(): void {
  for (const e of cache.values()) clearTimeout(e.timer);
  cache.clear();
  pending.clear();
  epoch += 1;
}
