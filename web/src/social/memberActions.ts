// The open server's member list: windowed requests with an answer timer, the request kept
// for SESSION_READY while the gateway is down, and the kick, ban and unban operations.
import { t } from "@lingui/core/macro";
import { apiFetch } from "../core/api/apiFetch";
import { API_BACKEND } from "../core/api/backends";
import type { MemberRange } from "../core/gateway/gatewayHooks";
import { createLogger } from "../core/logger";
import { getServerState, serverStoreState, type ServerStoreFields } from "../servers";
import * as gateway from "./gateway";

const log = createLogger("MemberList");

export const ANSWER_TIMEOUT_MS = 15_000;
export const FIRST_WINDOW = 100;

type Pending = { serverId: string; start: number; end: number; sent: boolean };

let pending: Pending | null = null;
let answerTimer: ReturnType<typeof setTimeout> | null = null;

const set = (patch: Partial<ServerStoreFields>) => serverStoreState.setState(patch);

function armTimer(): void {
  if (answerTimer) clearTimeout(answerTimer);
  answerTimer = setTimeout(() => {
    answerTimer = null;
    if (!getServerState().isLoadingMemberList) return;
    log.warn("Member list request went unanswered — showing retry instead of spinning");
    set({ isLoadingMemberList: false, memberListFailed: true });
  }, ANSWER_TIMEOUT_MS);
}

export function requestMemberList(serverId: string, start: number, end: number): void {
  set({ isLoadingMemberList: true, memberListFailed: false, memberListServerId: serverId });
  pending = { serverId, start, end, sent: false };
  armTimer();
  pending.sent = gateway.requestMemberList(serverId, start, end);
}

export function subscribeMemberRange(serverId: string, start: number, end: number): void {
  gateway.subscribeMemberRange(serverId, start, end);
}

export function unsubscribeMemberList(serverId: string): void {
  gateway.unsubscribeMemberList(serverId);
}

/** The answer arrived (or the list was cleared): nothing is waiting any more. */
export function settleMemberListRequest(): void {
  pending = null;
  if (answerTimer) clearTimeout(answerTimer);
  answerTimer = null;
}

/** At SESSION_READY: a request made while the gateway was down goes out now, subscribed too. */
export function flushPendingMemberListRequest(): void {
  const p = pending;
  if (!p || p.sent) return;
  p.sent = gateway.requestMemberList(p.serverId, p.start, p.end);
  gateway.subscribeMemberRange(p.serverId, p.start, p.end);
  armTimer();
  log.log(`Replayed deferred member list request for ${p.serverId} (range=${p.start}-${p.end})`);
}

export function clearMemberList(): void {
  settleMemberListRequest();
  set({ memberListItems: [], memberListGroups: [], memberListTotalItems: 0, memberListRange: { start: 0, end: 0 }, isLoadingMemberList: false, memberListFailed: false, memberListServerId: null });
}

/** A fresh socket holds no subscription: ask for the range and subscribe to it again. */
export function requestMemberRange(range: MemberRange): void {
  requestMemberList(range.serverId, range.start, range.end);
  subscribeMemberRange(range.serverId, range.start, range.end);
  if (getServerState().memberListServerId === range.serverId) set({ memberListRange: { start: range.start, end: range.end } });
}

/** The range the open server's panel holds, if any. */
export function subscribedMemberRange(): MemberRange | null {
  const s = getServerState();
  const serverId = s.memberListServerId ?? null;
  if (!serverId || s.currentServer?.id !== serverId || s.memberListRange.end <= 0) return null;
  return { serverId, start: s.memberListRange.start, end: s.memberListRange.end };
}

// --- The panel's window ---

let openServer: string | null = null;

export function openMemberPanel(serverId: string): void {
  if (openServer && openServer !== serverId) unsubscribeMemberList(openServer);
  openServer = serverId;
  clearMemberList();
  requestMemberRange({ serverId, start: 0, end: FIRST_WINDOW });
  set({ memberListRange: { start: 0, end: FIRST_WINDOW } });
}

export function closeMemberPanel(serverId: string): void {
  if (openServer !== serverId) return;
  unsubscribeMemberList(serverId);
  openServer = null;
}

/** Asks for 0 to `end` again (window growth, a refresh, "Try again"). */
export function requestWindow(serverId: string, end: number): void {
  requestMemberRange({ serverId, start: 0, end });
  set({ memberListRange: { start: 0, end } });
}

export function resetMemberList(): void {
  openServer = null;
  clearMemberList();
  set({ serverMembers: [], filteredMembers: [], totalMembers: 0, onlineCount: 0, hasMoreMembers: false, isLoadingMembers: false });
}

// --- Operations ---

export type MemberAnswer = { success: boolean; message: string };

const messageOf = (e: unknown) => (e instanceof Error ? e.message : String(e));

function dropMember(userId: string): void {
  const s = getServerState();
  const other = (m: Record<string, unknown>) => m.id !== userId && m.userId !== userId;
  set({ serverMembers: s.serverMembers.filter(other), filteredMembers: s.filteredMembers.filter(other) });
}

export async function kickMember(serverId: string, userId: string): Promise<MemberAnswer> {
  if (!serverId || !userId) return { success: false, message: t`Missing server or member ID` };
  try {
    await apiFetch(`${API_BACKEND}/remove_member`, { method: "POST", body: { server_id: serverId, user_id: userId } });
  } catch (e) {
    log.error("Error kicking member:", e);
    return { success: false, message: messageOf(e) };
  }
  dropMember(userId);
  return { success: true, message: t`Member removed successfully` };
}

export async function banUserFromServer(serverId: string, userId: string): Promise<MemberAnswer> {
  if (!serverId || !userId) return { success: false, message: t`Missing server or user ID` };
  await apiFetch(`${API_BACKEND}/ban_member`, { method: "POST", body: { server_id: serverId, user_id: userId } });
  dropMember(userId);
  return { success: true, message: t`User banned successfully` };
}

export async function unbanUserFromServer(serverId: string, userId: string): Promise<MemberAnswer> {
  if (!serverId || !userId) return { success: false, message: t`Missing server or user ID` };
  await apiFetch(`${API_BACKEND}/unban_member`, { method: "POST", body: { server_id: serverId, user_id: userId } });
  return { success: true, message: t`User unbanned successfully` };
}

export const MemberActions = {
  requestMemberList,
  subscribeMemberRange,
  unsubscribeMemberList,
  clearMemberList,
  settleMemberListRequest,
  flushPendingMemberListRequest,
  kickMember,
  banUserFromServer,
  unbanUserFromServer,
};
