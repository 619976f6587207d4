// Who is online and what they do: one entry per user, fed by live events, list seeds,
// batches, roster corrections and a snapshot after each gateway authentication.
import { useMemo } from "react";
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { useShallow } from "zustand/react/shallow";
import { apiFetch } from "../core/api/apiFetch";
import { API_BACKEND } from "../core/api/backends";
import { createLogger } from "../core/logger";

const log = createLogger("Presence");

export type StatusType = "online" | "idle" | "dnd" | "invisible" | "offline";

export type Presence = {
  statusType?: string | null;
  isOnline?: boolean;
  statusText?: string | null;
  statusEmoji?: string | null;
  activityName?: string | null;
  activityType?: string | null;
  activityStartedAt?: string | number | null;
  activityAppId?: string | null;
  activityIconHash?: string | null;
  activityDetails?: string | null;
  activityState?: string | null;
  lastSeen?: string | number | null;
  [key: string]: unknown;
};

export type PresenceEntry = Presence;

/** A seed from a friend list, a conversation page or a member chunk. */
export type PresenceSeed = Presence & { userId: string; status?: string | null; activity?: unknown; customStatus?: unknown };

export const ACTIVITY_FIELDS = [
  "activityName",
  "activityType",
  "activityStartedAt",
  "activityAppId",
  "activityIconHash",
  "activityDetails",
  "activityState",
] as const;

/** A roster row's live update is trusted over the roster for this long. */
export const LIVE_GUARD_MS = 15_000;

type Entries = Readonly<Record<string, Presence>>;

export type PresenceStateFields = {
  /**
   * The map, split by a hash of the user id. A large server puts every member in it, and a
   * live update then copies one shard instead of ten thousand entries.
   */
  shards: readonly Entries[];
};

const SHARDS = 64;
const noShards = (): Entries[] => Array.from({ length: SHARDS }, () => ({}));

function shardOf(userId: string): number {
  let h = 0x811c9dc5;
  for (let i = 0; i < userId.length; i++) h = Math.imul(h ^ userId.charCodeAt(i), 0x01000193);
  return (h >>> 0) % SHARDS;
}

export const presenceState = createStore<PresenceStateFields>()(() => ({ shards: noShards() }));

/** One user's entry in a state of the store. */
export function presenceIn(s: PresenceStateFields, userId: string): Presence | undefined {
  return s.shards[shardOf(userId)][userId];
}

/** The whole map, flattened (tests and the test hooks; not for hot paths). */
export function allPresence(s: PresenceStateFields = presenceState.getState()): Record<string, Presence> {
  return Object.assign({}, ...s.shards) as Record<string, Presence>;
}

/** Writes entries, copying each touched shard once. */
function writeEntries(entries: Iterable<[string, Presence]>): void {
  const shards = [...presenceState.getState().shards];
  const copied = new Set<number>();
  for (const [id, entry] of entries) {
    const i = shardOf(id);
    if (!copied.has(i)) {
      shards[i] = { ...shards[i] };
      copied.add(i);
    }
    (shards[i] as Record<string, Presence>)[id] = entry;
  }
  if (copied.size) presenceState.setState({ shards });
}

function shardsFrom(users: Record<string, Presence>): Entries[] {
  const shards = noShards() as Record<string, Presence>[];
  for (const [id, entry] of Object.entries(users)) shards[shardOf(id)][id] = entry;
  return shards;
}

/** Replaces the whole map and the live-update times (tests). */
export function replacePresence(users: Record<string, Presence>, liveAt: Record<string, number> = {}): void {
  presenceState.setState({ shards: shardsFrom(users) });
  liveUpdateAt.clear();
  for (const [id, at] of Object.entries(liveAt)) liveUpdateAt.set(id, at);
}

// When each user's last live update arrived (ms): only the roster guard reads it.
const liveUpdateAt = new Map<string, number>();

export const liveUpdateTimes = (): Record<string, number> => Object.fromEntries(liveUpdateAt);

export function usePresenceStore<T>(selector: (s: PresenceStateFields) => T): T {
  return useStore(presenceState, selector);
}

/** One user's entry, re-rendering only when it changes. */
/**
 * The entries of these users only, as a lookup: a view of a few people redraws when one of
 * theirs changes, not on every presence change of a crowded server.
 */
export function usePresenceOf(userIds: readonly string[]): (userId: string) => Presence | undefined {
  const entries = useStore(presenceState, useShallow((s) => userIds.map((id) => presenceIn(s, id))));
  return useMemo(() => {
    const byId = new Map(userIds.map((id, i) => [id, entries[i]]));
    return (userId: string) => byId.get(userId);
  }, [userIds, entries]);
}

export function usePresence(userId: string | null | undefined): Presence | undefined {
  return useStore(presenceState, (s) => (userId ? presenceIn(s, userId) : undefined));
}

// Resync bookkeeping: the newest run wins; users updated live during a run keep their values.
let generation = 0;
let touched: Set<string> | null = null;

const OMIT = new Set(["userId", "serverId", "serverIds", "_seq"]);

function fieldsOf(source: Record<string, unknown>): Presence {
  const out: Presence = {};
  for (const [k, v] of Object.entries(source)) if (!OMIT.has(k)) out[k] = v;
  return out;
}

function describeActivity(p: Presence): string {
  return p.activityName ? `${p.activityType ?? "playing"}: "${p.activityName}"` : "";
}

/** A live update: merged over the entry, its time recorded. */
export function updatePresence(userId: string, fields: Record<string, unknown>): void {
  if (!userId) return;
  const before = presenceIn(presenceState.getState(), userId);
  const next = { ...before, ...fieldsOf(fields) };
  liveUpdateAt.set(userId, Date.now());
  writeEntries([[userId, next]]);
  touched?.add(userId);
  const was = before ? describeActivity(before) : "";
  const now = describeActivity(next);
  if (was !== now) log.log(now ? `[Activity] User ${userId} is now ${now}` : `[Activity] User ${userId} stopped activity`);
}

/** Turns the older seed shape ({status, customStatus}) into presence fields. */
function seedFields(seed: PresenceSeed): Presence {
  const { status, activity, customStatus, ...rest } = seed;
  const out = fieldsOf(rest);
  if (out.statusType === undefined && typeof status === "string") out.statusType = status;
  if (out.isOnline === undefined && typeof out.statusType === "string") out.isOnline = ["online", "idle", "dnd"].includes(out.statusType);
  if (out.statusText === undefined && typeof customStatus === "string") out.statusText = customStatus;
  if (out.activityName === undefined && activity && typeof activity === "object") {
    const a = activity as Record<string, unknown>;
    if (typeof a.name === "string") out.activityName = a.name;
    if (typeof a.type === "string") out.activityType = a.type;
  }
  return out;
}

/** Seeds presence from lists (friends, members); only users not known yet are taken. */
export function seedPresence(entries: readonly PresenceSeed[]): void {
  const s = presenceState.getState();
  const add = new Map<string, Presence>();
  for (const e of entries) if (e?.userId && !presenceIn(s, e.userId) && !add.has(e.userId)) add.set(e.userId, seedFields(e));
  writeEntries(add);
}

/** Merges each entry over the existing one. */
export function setPresenceBatch(entries: readonly PresenceSeed[]): void {
  if (!entries.length) return;
  const s = presenceState.getState();
  const merged = new Map<string, Presence>();
  for (const e of entries) if (e?.userId) merged.set(e.userId, { ...(merged.get(e.userId) ?? presenceIn(s, e.userId)), ...seedFields(e) });
  writeEntries(merged);
}

const entryOnline = (p: Presence) => p.isOnline === true && p.statusType !== "invisible";

/** Corrections from the member roster; fresh live updates and the own user are left alone. */
export function applyRosterPresence(entries: readonly PresenceSeed[], ownId: string | null | undefined, now = Date.now()): void {
  const s = presenceState.getState();
  const next = new Map<string, Presence>();
  for (const e of entries) {
    if (!e?.userId || e.userId === ownId) continue;
    const row = seedFields(e);
    const current = next.get(e.userId) ?? presenceIn(s, e.userId);
    if (!current) {
      next.set(e.userId, row);
      continue;
    }
    const at = liveUpdateAt.get(e.userId);
    if (at !== undefined && now - at < LIVE_GUARD_MS) continue;
    const rowOnline = row.isOnline === true && row.statusType !== "invisible";
    if (entryOnline(current) === rowOnline) continue;
    const fix: Presence = { ...current, isOnline: row.isOnline, statusType: row.statusType };
    if (!rowOnline) for (const k of ACTIVITY_FIELDS) fix[k] = null;
    next.set(e.userId, fix);
  }
  writeEntries(next);
}

type MemberRow = Record<string, unknown>;

/** Presence entries from member-list rows (header rows are skipped). */
export function presenceFromMemberRows(rows: readonly MemberRow[]): PresenceSeed[] {
  const out: PresenceSeed[] = [];
  for (const r of rows) {
    if (r.type === "group" || typeof r.id !== "string") continue;
    const st = typeof r.statusType === "string" ? r.statusType : null;
    out.push(
      r.isOnline === true
        ? { userId: r.id, isOnline: true, statusType: st && st !== "offline" && st !== "invisible" ? st : "online" }
        : { userId: r.id, isOnline: false, statusType: "offline" },
    );
  }
  return out;
}

type Row = Record<string, unknown>;
const str = (v: unknown) => (typeof v === "string" ? v : undefined);

function friendEntry(f: Row): PresenceSeed | null {
  const userId = str(f.userId) ?? str(f.id) ?? str(f.friendId);
  if (!userId) return null;
  const statusType = str(f.statusType) ?? str(f.status) ?? "offline";
  const e: PresenceSeed = { userId, statusType, isOnline: ["online", "idle", "dnd"].includes(statusType) };
  for (const k of ["statusText", "statusEmoji", "activityName", "activityType", "activityAppId", "activityIconHash", "lastSeen"]) if (f[k] !== undefined) e[k] = f[k];
  return e;
}

function conversationEntry(c: Row, ownId: string | null): PresenceSeed | null {
  const other = (c.otherUser ?? c.user ?? c.recipient) as Row | undefined;
  const o = other && typeof other === "object" ? other : null;
  const userId = str(o?.id) ?? str(c.otherUserId) ?? str(c.userId);
  if (!userId || userId === ownId) return null;
  const statusType = str(o?.statusType) ?? str(o?.status) ?? "offline";
  const isOnline = typeof o?.isOnline === "boolean" ? o.isOnline : ["online", "idle", "dnd"].includes(statusType);
  return { userId, statusType, isOnline };
}

function listOf(answer: unknown, ...keys: string[]): Row[] {
  if (Array.isArray(answer)) return answer as Row[];
  if (!answer || typeof answer !== "object") return [];
  const a = answer as Row;
  for (const k of keys) {
    const v = k.split(".").reduce<unknown>((o, p) => (o && typeof o === "object" ? (o as Row)[p] : undefined), a);
    if (Array.isArray(v)) return v as Row[];
  }
  return [];
}

let memberRows: () => readonly MemberRow[] = () => [];

/** Where the resync reads the current member list's rows. */
export function setPresenceMemberRows(read: () => readonly MemberRow[]): void {
  memberRows = read;
}

const toMap = (list: (PresenceSeed | null)[], into: Record<string, Presence>, merge: boolean) => {
  for (const e of list) if (e) into[e.userId] = merge ? { ...into[e.userId], ...seedFields(e) } : seedFields(e);
};

/** Rebuilds the map from friends, conversations and the member list. */
export async function resyncPresenceSnapshot(ownId: string | null): Promise<void> {
  const mine = ++generation;
  const seen = new Set<string>();
  touched = seen;
  const [friends, conversations] = await Promise.allSettled([
    apiFetch(`${API_BACKEND}/friends/list?limit=500`),
    apiFetch(`${API_BACKEND}/api/dm/conversations?page=1&limit=50`),
  ]);
  if (mine !== generation) return;
  touched = null;
  const friendRows = friends.status === "fulfilled" ? listOf(friends.value, "friends", "data.friends", "data").map(friendEntry) : [];
  const convRows = conversations.status === "fulfilled" ? listOf(conversations.value, "conversations", "data.conversations", "data").map((c) => conversationEntry(c, ownId)) : [];
  if (friends.status === "rejected" || conversations.status === "rejected") {
    log.warn("Presence snapshot incomplete; merging what arrived");
    // What the gateway said while the requests ran is newer than their answers.
    setPresenceBatch([...convRows, ...friendRows].filter((e): e is PresenceSeed => !!e && !seen.has(e.userId)));
    return;
  }
  const map: Record<string, Presence> = {};
  toMap(convRows, map, false);
  toMap(friendRows, map, true);
  for (const e of presenceFromMemberRows(memberRows())) if (!map[e.userId]) map[e.userId] = seedFields(e);
  const current = presenceState.getState();
  for (const id of seen) {
    const kept = presenceIn(current, id);
    if (kept) map[id] = kept;
  }
  const own = ownId ? presenceIn(current, ownId) : undefined;
  if (ownId && own) map[ownId] = own;
  presenceState.setState({ shards: shardsFrom(map) });
}

/** The entry, or an offline stand-in. */
export function getPresence(userId: string): Presence {
  return presenceIn(presenceState.getState(), userId) ?? { isOnline: false };
}

export function isOnline(userId: string): boolean {
  return getPresence(userId).isOnline === true;
}

export function resetPresence(): void {
  generation += 1;
  touched = null;
  liveUpdateAt.clear();
  presenceState.setState({ shards: noShards() }, false);
}

// --- Status resolution ---

const ACTIVE = new Set(["online", "idle", "dnd"]);
export const RECENTLY_SEEN_MS = 5 * 60_000;

type Record_ = Record<string, unknown> | null | undefined;

/** The status a dot, list or card shows: online, idle, dnd or offline. */
export function resolveStatus(entry: Record_, user?: Record_, now = Date.now()): Exclude<StatusType, "invisible"> {
  const rec = entry ?? user;
  if (!rec) return "offline";
  const raw = str(rec.statusType) ?? str(rec.status);
  const status = raw === "invisible" ? "offline" : raw;
  const online = rec.isOnline === true || (rec.isOnline === undefined && !!status && ACTIVE.has(status));
  if (online) return status && ACTIVE.has(status) ? (status as "online" | "idle" | "dnd") : "online";
  if (!entry && user) {
    const seen = user.lastSeen;
    const at = typeof seen === "number" ? seen : typeof seen === "string" ? Date.parse(seen) : NaN;
    if (Number.isFinite(at) && now - at < RECENTLY_SEEN_MS && now >= at) return "idle";
  }
  return "offline";
}

/** Status of a user from the map, else from their record. */
export function userStatus(userId: string | null | undefined, user?: Record_, now = Date.now()) {
  const entry = userId ? presenceIn(presenceState.getState(), userId) : undefined;
  return resolveStatus(entry, user, now);
}
