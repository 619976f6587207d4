// The open server's member events: the grouped window's data, member chunks, joins and
// leaves, and presence changes that move a row between the online and offline groups.
import { createLogger } from "../core/logger";
import { authState } from "../core/session/authState";
import { getServerState, serverStoreState } from "../servers";
import * as gateway from "./gateway";
import { flushPendingMemberListRequest, requestMemberRange, settleMemberListRequest, subscribedMemberRange } from "./memberActions";
import { applyRosterPresence, presenceFromMemberRows, seedPresence } from "./presenceState";

const log = createLogger("MemberProc");

export const ONLINE = "__online__";
export const OFFLINE = "__offline__";
export const REFRESH_DEBOUNCE_MS = 500;

type Row = Record<string, unknown>;
const isObject = (v: unknown): v is Row => !!v && typeof v === "object" && !Array.isArray(v);
const str = (v: unknown) => (typeof v === "string" ? v : undefined);
const list = (v: unknown): Row[] => (Array.isArray(v) ? v.filter(isObject) : []);
const num = (v: unknown, d = 0) => (typeof v === "number" && Number.isFinite(v) ? v : d);
const set = (patch: Partial<ReturnType<typeof getServerState>>) => serverStoreState.setState(patch);

// The last online state seen per member of the open server; a member outside the window
// has no row to read it from.
let knownServer: string | null = null;
const lastKnown = new Map<string, boolean>();

function knownFor(serverId: string): Map<string, boolean> {
  if (knownServer !== serverId) {
    knownServer = serverId;
    lastKnown.clear();
  }
  return lastKnown;
}

export function resetMemberProc(): void {
  knownServer = null;
  lastKnown.clear();
  if (refreshTimer) clearTimeout(refreshTimer);
  refreshTimer = null;
}

const currentServerId = () => getServerState().currentServer?.id ?? null;

export function processMemberListData(payload: unknown): void {
  if (!isObject(payload)) return;
  const s = getServerState();
  const current = s.currentServer?.id ?? s.memberListServerId;
  const serverId = str(payload.serverId);
  if (serverId && serverId !== current) return;
  settleMemberListRequest();
  if (payload.error || !serverId) {
    log.error("Member list data error:", payload.error ?? "no server id");
    set({ isLoadingMemberList: false, memberListFailed: true });
    return;
  }
  const items = list(payload.items);
  const known = knownFor(serverId);
  for (const r of items) if (r.type === "member" && typeof r.id === "string") known.set(r.id, r.isOnline === true);
  set({
    memberListItems: items,
    memberListTotalItems: num(payload.totalItems, items.length),
    memberListGroups: list(payload.groups),
    totalMembers: num(payload.memberCount, s.totalMembers),
    onlineCount: num(payload.onlineCount, s.onlineCount),
    isLoadingMemberList: false,
    memberListFailed: false,
  });
  applyRosterPresence(presenceFromMemberRows(items), authState.getState().user?.id ?? null);
}

function toMember(r: Row): Row {
  const id = str(r.id) ?? str(r.userId) ?? "";
  return {
    ...r,
    id,
    userId: id,
    serverAvatar: r.serverAvatar ?? null,
    customRoleIds: Array.isArray(r.customRoleIds) ? r.customRoleIds : [],
    roles: Array.isArray(r.roles) ? r.roles : [],
  };
}

export function processServerMembersChunk(payload: unknown): void {
  if (!isObject(payload)) return;
  const serverId = str(payload.serverId);
  if (!serverId || serverId !== currentServerId()) return;
  if (payload.error) {
    log.error("Member chunk error:", payload.error);
    set({ isLoadingMembers: false });
    return;
  }
  const rows = list(payload.members).map(toMember).filter((m) => m.id);
  seedPresence(rows.map((m) => ({ userId: m.id as string, isOnline: m.isOnline === true, ...(typeof m.statusType === "string" ? { statusType: m.statusType } : {}) })));
  const s = getServerState();
  const have = new Set(s.serverMembers.map((m) => m.id));
  const added = rows.filter((m) => !have.has(m.id));
  const members = added.length ? [...s.serverMembers, ...added] : s.serverMembers;
  const patch: Partial<ReturnType<typeof getServerState>> = { serverMembers: members, filteredMembers: members, isLoadingMembers: false };
  if (payload.onlineOnly) {
    patch.onlineCount = num(payload.total, s.onlineCount);
    set(patch);
    gateway.requestServerMembers(serverId, 0, 100);
    return;
  }
  patch.totalMembers = num(payload.total, s.totalMembers);
  patch.hasMoreMembers = payload.hasMore === true;
  set(patch);
}

let refreshTimer: ReturnType<typeof setTimeout> | null = null;

function scheduleRefresh(): void {
  if (refreshTimer) clearTimeout(refreshTimer);
  refreshTimer = setTimeout(() => {
    refreshTimer = null;
    const range = subscribedMemberRange();
    if (range) requestMemberRange(range);
  }, REFRESH_DEBOUNCE_MS);
}

const UPDATE_KEYS = ["avatarUrl", "statusType", "statusText", "statusEmoji"] as const;

export function processMemberListUpdate(payload: unknown): void {
  if (!isObject(payload) || !isObject(payload.member)) return;
  const serverId = str(payload.serverId);
  if (!serverId || serverId !== currentServerId()) return;
  const m = payload.member;
  const id = str(m.id);
  if (!id) return;
  const s = getServerState();
  const mine = (r: Row) => r.id === id || r.userId === id;
  if (payload.type === "add") {
    if (!s.serverMembers.some(mine)) {
      const row = { id, userId: id, name: str(m.name) || "Unknown", avatarUrl: m.avatarUrl ?? null, isOnline: typeof m.isOnline === "boolean" ? m.isOnline : true, customRoleIds: [], roles: [] };
      const members = [...s.serverMembers, row];
      set({ serverMembers: members, filteredMembers: members, totalMembers: s.totalMembers + 1 });
    }
    scheduleRefresh();
  } else if (payload.type === "remove") {
    const members = s.serverMembers.filter((r) => !mine(r));
    set({ serverMembers: members, filteredMembers: members, totalMembers: Math.max(0, s.totalMembers - 1) });
    scheduleRefresh();
  } else if (payload.type === "update") {
    const patch: Row = {};
    if (str(m.name)) patch.name = m.name;
    for (const k of UPDATE_KEYS) if (k in m) patch[k] = m[k];
    const apply = (rows: Row[], onlyMembers: boolean) => {
      let changed = false;
      const out = rows.map((r) => (mine(r) && (!onlyMembers || r.type === "member") ? ((changed = true), { ...r, ...patch }) : r));
      return changed ? out : rows;
    };
    const members = apply(s.serverMembers, false);
    set({ serverMembers: members, filteredMembers: members, memberListItems: apply(s.memberListItems, true) });
  }
}

const STATUS_KEYS = ["statusType", "statusText", "statusEmoji"] as const;

/** Moves the count of the two status headers by `change` (never below 0). */
function shiftStatusCounts<T extends Row>(rows: T[], deltas: Record<string, number>): T[] {
  let changed = false;
  const out = rows.map((r) => {
    const d = r.type !== "member" && typeof r.id === "string" ? deltas[r.id] : undefined;
    if (!d) return r;
    changed = true;
    return { ...r, count: Math.max(0, num(r.count) + d) };
  });
  return changed ? out : rows;
}

const lowerName = (r: Row) => (str(r.name) ?? "").toLowerCase();

export function processMemberPresence(payload: unknown): void {
  if (!isObject(payload) || typeof payload.isOnline !== "boolean") return;
  const userId = str(payload.userId);
  const serverId = str(payload.serverId);
  const s = getServerState();
  if (!userId || !serverId || serverId !== s.currentServer?.id || s.memberListItems.length === 0) return;
  const now = payload.isOnline;
  const items = s.memberListItems;
  const at = items.findIndex((r) => r.type === "member" && r.id === userId);
  const known = knownFor(serverId);
  const before = at >= 0 ? items[at].isOnline === true : known.has(userId) ? known.get(userId)! : Array.isArray(payload.serverIds) ? true : !now;
  known.set(userId, now);
  const change = now === before ? 0 : now ? 1 : -1;
  const onlineCount = Math.max(0, s.onlineCount + change);
  const groups = s.memberListGroups as Row[];

  if (at < 0) {
    if (!change) return;
    const deltas = { [ONLINE]: change, [OFFLINE]: -change };
    set({ memberListItems: shiftStatusCounts(items, deltas), memberListGroups: shiftStatusCounts(groups, deltas), onlineCount });
    return;
  }
  let header = at - 1;
  while (header >= 0 && items[header].type === "member") header -= 1;
  const from = header >= 0 ? str(items[header].id) : undefined;
  const target = now ? ONLINE : OFFLINE;
  const fields: Row = { isOnline: now };
  for (const k of STATUS_KEYS) if (k in payload) fields[k] = payload[k];
  const row = { ...items[at], ...fields };

  if ((from !== ONLINE && from !== OFFLINE) || from === target) {
    const next = items.slice();
    next[at] = row;
    set({ memberListItems: next, onlineCount });
    return;
  }
  const deltas = { [from]: -1, [target]: 1 };
  const rest = shiftStatusCounts([...items.slice(0, at), ...items.slice(at + 1)], deltas);
  const head = rest.findIndex((r) => r.type !== "member" && r.id === target);
  if (head >= 0) {
    let i = head + 1;
    const name = lowerName(row);
    while (i < rest.length && rest[i].type === "member" && lowerName(rest[i]) <= name) i += 1;
    rest.splice(i, 0, row);
  }
  set({ memberListItems: rest, memberListGroups: shiftStatusCounts(groups, deltas), onlineCount });
}

export function processMembersSessionReady(): void {
  flushPendingMemberListRequest();
}
