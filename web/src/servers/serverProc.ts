// Server events: readiness of a joined server, server changes, the user's own membership
// and appearance, tag definitions and screening.
import { t } from "@lingui/core/macro";
import type { RouterContext } from "../core/gateway/eventRouter";
import { createLogger } from "../core/logger";
import { showAlert, showToast } from "../ui/dialogs";
import { bumpChannels } from "./channelProc";
import { serverHooks, type LoadedMessage } from "./hooks";
import { setMyTimeout } from "./memberTimeoutState";
import { navigateToApp, navigateToServerChannel } from "./navigation";
import { invalidatePermissions, invalidateServerList } from "./queries";
import { hydrateServerEntry } from "./readyProc";
import { removeServerLocally } from "./serverActions";
import { getServerState, serverPendingNonces, setServerState } from "./serverStoreState";
import { isVoiceType, type MemberEntry, type Server } from "./types";

const log = createLogger("ServerProcessor");
type P = Record<string, unknown>;
const obj = (v: unknown): P => (v && typeof v === "object" && !Array.isArray(v) ? (v as P) : {});
const str = (v: unknown): string | undefined => (typeof v === "string" && v ? v : undefined);
const me = (ctx?: RouterContext) => ctx?.userId || "";

export function processServerReady(payload: unknown): void {
  const p = obj(payload);
  const serverId = str(p.serverId);
  if (!serverId || !p.serverEntry) {
    log.warn("SERVER_READY without serverId or serverEntry; ignored");
    return;
  }
  if (hydrateServerEntry(serverId, p.serverEntry)) void Promise.resolve(serverHooks.fetchScreeningStatuses([serverId])).catch(() => undefined);
}

export function processServerCreate(_payload: unknown, ctx?: RouterContext): void {
  invalidateServerList(ctx);
}

function leaveRemovedServer(id: string): boolean {
  const { wasOpen } = removeServerLocally(id);
  if (wasOpen) navigateToApp();
  return wasOpen;
}

export function processServerUpdate(payload: unknown, ctx?: RouterContext): void {
  invalidateServerList(ctx);
  const p = obj(payload);
  const id = str(p.id) ?? str(p.serverId);
  const nonce = str(p.nonce);
  if (nonce && serverPendingNonces.has(nonce)) {
    serverPendingNonces.delete(nonce);
    return;
  }
  if (!id) return;
  const user = me(ctx);
  if (Array.isArray(p.members) && user && !p.members.includes(user)) {
    const known = getServerState().servers.find((s) => s.id === id);
    const name = String(p.name ?? known?.name ?? "");
    if (leaveRemovedServer(id)) void showAlert({ title: t`Server Removal`, text: t`You have been removed from the server: ${name}`, icon: "error" });
    return;
  }
  const { nonce: _n, _seq, ...fields } = p;
  const s = getServerState();
  const patch: Partial<typeof s> = {};
  if (s.servers.some((x) => x.id === id)) patch.servers = s.servers.map((x) => (x.id === id ? ({ ...x, ...fields } as Server) : x));
  else patch.servers = [...s.servers, { ...fields, id } as Server];
  if (s.currentServer?.id === id) patch.currentServer = { ...s.currentServer, ...fields, id } as Server;
  setServerState(patch);
}

export function processServerDelete(payload: unknown, ctx?: RouterContext): void {
  invalidateServerList(ctx);
  const p = obj(payload);
  const nonce = str(p.nonce);
  if (nonce && serverPendingNonces.has(nonce)) {
    serverPendingNonces.delete(nonce);
    return;
  }
  const id = str(p.id) ?? str(p.serverId);
  if (id) leaveRemovedServer(id);
}

export function processServerInviteCreate(payload: unknown): void {
  log.log("Invite created:", obj(payload).serverId);
}

export function processServerMemberAddRemove(payload: unknown, ctx?: RouterContext): void {
  const p = obj(payload);
  const who = str(p.userId) ?? str(p.memberId);
  if (!who || !me(ctx) || who === me(ctx)) {
    invalidatePermissions(ctx);
    invalidateServerList(ctx);
  }
}

export function processServerMemberUpdate(payload: unknown, ctx?: RouterContext): void {
  const p = obj(payload);
  const serverId = str(p.serverId);
  if (!serverId || str(p.userId) !== me(ctx)) return;
  if (p.event === "timeout_added") setMyTimeout(serverId, p.timeoutUntil);
  else if (p.event === "timeout_cleared") setMyTimeout(serverId, null);
  invalidatePermissions(ctx);
}

function setMemberEntry(serverId: string, patch: Partial<Record<keyof MemberEntry, unknown>>): void {
  const s = getServerState();
  const next: Record<string, unknown> = { ...s.myMemberData[serverId] };
  for (const [k, v] of Object.entries(patch)) {
    if (v === null || v === undefined || v === "") delete next[k];
    else next[k] = v;
  }
  const myMemberData = { ...s.myMemberData };
  if (next.nickname || next.avatarUrl || next.serverTag) myMemberData[serverId] = next as MemberEntry;
  else delete myMemberData[serverId];
  setServerState({ myMemberData });
}

const memberId = (m: Record<string, unknown>) => m.userId ?? m.user_id ?? m.id;
const senderOf = (m: LoadedMessage) => m.senderId ?? m.authorId ?? m.userId;

/** The member's rows in the open server's lists. */
function patchMemberRows(serverId: string, userId: string, patch: Record<string, unknown>): void {
  const s = getServerState();
  if (s.currentServer?.id !== serverId) return;
  const fix = (list: Record<string, unknown>[]) => (list.some((m) => memberId(m) === userId) ? list.map((m) => (memberId(m) === userId ? { ...m, ...patch } : m)) : list);
  setServerState({ serverMembers: fix(s.serverMembers), filteredMembers: fix(s.filteredMembers), memberListItems: fix(s.memberListItems) });
}

function rewriteMessages(serverId: string, userId: string, patch: (m: LoadedMessage) => LoadedMessage): void {
  const ids = (getServerState().serverChannels[serverId] ?? []).map((c) => c.id);
  if (ids.length) serverHooks.rewriteLoadedMessages(ids, (m) => senderOf(m) === userId, patch);
}

function memberEvent(payload: unknown, ctx: RouterContext | undefined, apply: (serverId: string, userId: string, own: boolean, p: P) => void): void {
  const p = obj(payload);
  const serverId = str(p.serverId);
  const userId = str(p.userId);
  if (serverId && userId) apply(serverId, userId, userId === me(ctx), p);
}

export function processNicknameUpdate(payload: unknown, ctx?: RouterContext): void {
  memberEvent(payload, ctx, (serverId, userId, own, p) => {
    const nickname = str(p.nickname) ?? null;
    if (own) setMemberEntry(serverId, { nickname });
    patchMemberRows(serverId, userId, { nickname });
    rewriteMessages(serverId, userId, (m) => ({ ...m, senderName: nickname ?? m.authorName ?? m.senderUsername ?? m.username }));
    serverHooks.patchVoiceStates(serverId, userId, { nickname });
  });
}

export function processServerTagUpdate(payload: unknown, ctx?: RouterContext): void {
  memberEvent(payload, ctx, (serverId, userId, own, p) => {
    const tag = { serverTag: str(p.serverTag) ?? null, serverTagColor: str(p.serverTagColor) ?? null, serverTagEmoji: str(p.serverTagEmoji) ?? null };
    if (own) setMemberEntry(serverId, tag);
    patchMemberRows(serverId, userId, tag);
    rewriteMessages(serverId, userId, (m) => ({ ...m, senderServerTag: tag.serverTag, senderServerTagColor: tag.serverTagColor, senderServerTagEmoji: tag.serverTagEmoji }));
    serverHooks.patchVoiceStates(serverId, userId, tag);
  });
}

export function processAvatarUpdate(payload: unknown, ctx?: RouterContext): void {
  memberEvent(payload, ctx, (serverId, userId, own, p) => {
    const avatarUrl = str(p.avatarUrl) ?? null;
    if (own) setMemberEntry(serverId, { avatarUrl });
    patchMemberRows(serverId, userId, { avatarUrl, serverAvatar: avatarUrl });
    rewriteMessages(serverId, userId, (m) => ({ ...m, senderAvatar: avatarUrl }));
    serverHooks.patchVoiceStates(serverId, userId, { avatarUrl });
  });
}

function processRemoval(kind: "kick" | "ban") {
  return (payload: unknown, ctx?: RouterContext): void => {
    invalidateServerList(ctx);
    const p = obj(payload);
    const serverId = str(p.serverId);
    if (!serverId || str(p.userId) !== me(ctx)) return;
    const serverName = String(p.serverName ?? getServerState().servers.find((s) => s.id === serverId)?.name ?? "");
    leaveRemovedServer(serverId);
    invalidatePermissions(ctx);
    const text = kind === "kick" ? t`You have been kicked from ${serverName}` : t`You have been banned from ${serverName}`;
    void showAlert({ title: t`Server Access Removed`, text, icon: "error" });
  };
}

export const processMemberKick = processRemoval("kick");
export const processMemberBan = processRemoval("ban");

export async function processMemberMove(payload: unknown, ctx?: RouterContext): Promise<void> {
  const p = obj(payload);
  const serverId = str(p.serverId);
  const from = str(p.fromChannelId);
  const to = str(p.toChannelId);
  bumpChannels(serverId, [from, to]);
  if (!serverId || !to || str(p.userId) !== me(ctx)) return;
  if (!from || serverHooks.currentCallChannelId() !== from || serverHooks.voiceFollowedMove(to)) return;
  navigateToServerChannel(serverId, to);
  const channelName = str(p.toChannelName) ?? t`another channel`;
  showToast(t`You were moved to ${channelName} by an admin`, "info");
  const target = (getServerState().serverChannels[serverId] ?? []).find((c) => c.id === to);
  if (target && isVoiceType(target.type)) {
    const joined = await serverHooks.joinVoiceChannel(serverId, to).catch(() => false);
    if (!joined) showToast(t`Moved, but could not join the voice channel`, "error");
  } else {
    await serverHooks.leaveCall();
  }
}

function tagEvent(apply: (serverId: string, p: P) => void) {
  return (payload: unknown): void => {
    const p = obj(payload);
    const serverId = str(p.serverId);
    if (serverId && str(p.tagId)) apply(serverId, p);
  };
}

const tagOf = (p: P) => ({ id: p.tagId, tagId: p.tagId, name: p.name, color: p.color, emoji: p.emoji });

export const processTagDefinitionCreate = tagEvent((serverId, p) => serverHooks.addTagDefinition(serverId, tagOf(p)));
export const processTagDefinitionDelete = tagEvent((serverId, p) => serverHooks.removeTagDefinition(serverId, p.tagId as string));
export const processTagDefinitionUpdate = tagEvent((serverId, p) => {
  serverHooks.updateTagDefinition(serverId, tagOf(p));
  const ids = (getServerState().serverChannels[serverId] ?? []).map((c) => c.id);
  if (ids.length) {
    serverHooks.rewriteLoadedMessages(
      ids,
      (m) => m.senderServerTagId === p.tagId,
      (m) => ({ ...m, senderServerTag: p.name, senderServerTagColor: p.color, senderServerTagEmoji: p.emoji }),
    );
  }
});

export function processScreeningApproved(payload: unknown, ctx?: RouterContext): void {
  const p = obj(payload);
  const serverId = str(p.serverId);
  const userId = str(p.userId);
  if (!serverId || !userId) return;
  serverHooks.removePendingScreening(serverId, userId);
  if (userId === me(ctx)) serverHooks.setScreeningAccepted(serverId);
}
