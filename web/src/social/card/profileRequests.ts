// The REST calls behind the profile card, the server profile dialog and the own status.
// Every member change drops the server's cached profile of that user, so the next card is fresh.
import { apiFetch } from "../../core/api/apiFetch";
import { API_BACKEND } from "../../core/api/backends";
import { withSegments } from "../../core/api/paths";
import { invalidateProfile } from "../userProfileCache";

export const MAX_AVATAR_BYTES = 5 * 1024 * 1024;
export const MAX_NICKNAME = 32;

const member = (serverId: string, userId: string, ...rest: string[]) => withSegments(`${API_BACKEND}/api/servers`, serverId, "members", userId, ...rest);

async function memberChange<T>(serverId: string, userId: string, run: () => Promise<T>): Promise<T> {
  const out = await run();
  invalidateProfile(userId, serverId);
  return out;
}

export const setMemberNickname = (serverId: string, userId: string, nickname: string) =>
  memberChange(serverId, userId, () => apiFetch(member(serverId, userId, "nickname"), { method: "PATCH", body: { nickname: nickname.trim() } }));

export async function fetchMemberTimeout(serverId: string, userId: string): Promise<string | null> {
  const r = await apiFetch<{ timeoutUntil?: string | null }>(member(serverId, userId, "timeout"));
  return r?.timeoutUntil ?? null;
}

export const timeOutMember = (serverId: string, userId: string, durationSeconds: number, reason: string) =>
  memberChange(serverId, userId, async () => {
    const r = await apiFetch<{ timeoutUntil?: string | null }>(member(serverId, userId, "timeout"), { method: "PUT", body: { durationSeconds, reason } });
    return r?.timeoutUntil ?? null;
  });

export const removeMemberTimeout = (serverId: string, userId: string) =>
  memberChange(serverId, userId, () => apiFetch(member(serverId, userId, "timeout"), { method: "DELETE" }));

/** The card's kick and ban name the member as `member_id`. */
export const kickFromServer = (serverId: string, userId: string) =>
  memberChange(serverId, userId, () => apiFetch<{ message?: string }>(`${API_BACKEND}/remove_member`, { method: "POST", body: { server_id: serverId, member_id: userId } }));
export const banFromServer = (serverId: string, userId: string) =>
  memberChange(serverId, userId, () => apiFetch<{ message?: string }>(`${API_BACKEND}/ban_member`, { method: "POST", body: { server_id: serverId, member_id: userId } }));

export const uploadServerAvatar = (serverId: string, userId: string, file: File) =>
  memberChange(serverId, userId, async () => {
    const form = new FormData();
    form.append("file", file);
    const r = await apiFetch<{ url?: string }>(withSegments(`${API_BACKEND}/files/upload/member-avatar`, serverId), { method: "POST", body: form });
    if (!r?.url) throw new Error("No url in the answer");
    return r.url;
  });

export const removeServerAvatar = (serverId: string, userId: string) =>
  memberChange(serverId, userId, () => apiFetch(member(serverId, userId, "server-avatar"), { method: "DELETE" }));

export const setFriendNickname = (userId: string, nickname: string) =>
  apiFetch(withSegments(`${API_BACKEND}/friends`, userId, "nickname"), { method: "PATCH", body: { nickname: nickname.trim() } });

export type OwnStatus = { statusType: string; statusText: string; statusEmoji: string };
export const putOwnStatus = (s: OwnStatus) => apiFetch(`${API_BACKEND}/api/users/status/custom`, { method: "PUT", body: s });
