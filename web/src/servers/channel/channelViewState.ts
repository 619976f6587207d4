// The channel view's decisions as plain functions: preview mode, the load-error sentence,
// which notice a refused send gets, and the permission test of the view.
import { t } from "@lingui/core/macro";
import { hasPermission, type PermissionInput } from "../permissions";
import type { Channel, Server } from "../types";

export type PreviewState = { isMember: boolean; isPublic: boolean; isPreview: boolean; isForcedPreview: boolean };

/** `ispreview` is the route's query value; `server` the server as known (store or lookup). */
export function previewState(serverId: string, servers: readonly Pick<Server, "id">[], server: Pick<Server, "type"> | null | undefined, ispreview: string | null): PreviewState {
  const isMember = servers.some((s) => s.id === serverId);
  // A server that does not say it is public is private.
  const isPublic = server?.type === "public";
  const forced = ispreview === "true";
  return { isMember, isPublic, isPreview: forced || (!isMember && isPublic), isForcedPreview: forced && isMember };
}

/** What the view says when the first page failed and nothing is held. */
export function loadErrorText(error: string): string {
  return /permission|403|orbidden/.test(error) ? t`You don't have permission to view this channel.` : t`Messages failed to load.`;
}

/** The view's permission test: the channel's set when cached, else the server's; nothing cached passes. */
export function viewPermits(cache: Readonly<Record<string, number>> | undefined, channelId: string | null, permission: PermissionInput): boolean {
  if (!cache) return true;
  const set = channelId && Object.hasOwn(cache, channelId) ? cache[channelId] : cache.server;
  if (set === undefined) return true;
  return hasPermission(set, permission);
}

const BARE_STATUS = /^(HTTP \d{3}|Rate limited)$/;

export type SendRefusal = { type?: string | null; error?: string | null; reason?: string | null };
export type RefusalNotice = { title: string; text: string };

const VERIFICATION_REASONS: Record<string, () => string> = {
  email_not_verified: () => t`You must verify your email to send messages in this server.`,
  account_too_new: () => t`Your account is too new to send messages in this server.`,
  member_too_new: () => t`You must be a member of this server for at least 10 minutes to send messages.`,
};

/** The notice of a refused send; null for slow mode (the countdown says it) and for a refusal without a text. */
export function refusalNotice(r: SendRefusal): RefusalNotice | null {
  // The send queue names a bare status when the platform gave no text: the type's own text is better.
  const error = r.error && !BARE_STATUS.test(r.error) ? r.error : null;
  switch (r.type) {
    case "slowmode_active":
      return null;
    case "automod_blocked":
      return { title: t`Message blocked`, text: error ?? t`Your message was blocked by AutoMod.` };
    case "verification_required": {
      const byReason = r.reason ? VERIFICATION_REASONS[r.reason] : undefined;
      return { title: t`Can't send yet`, text: byReason?.() ?? error ?? t`You don't meet the verification requirements for this server.` };
    }
    case "content_filtered":
      return { title: t`Content not allowed`, text: error ?? t`Media attachments aren't allowed in this channel.` };
    case "dm_privacy_blocked":
      return { title: t`Can't message this user`, text: error ?? t`This user's privacy settings don't allow direct messages from you.` };
    default:
      return r.error ? { title: t`Message not sent`, text: r.error } : null;
  }
}

/** A send that threw: its message, else the fallback. */
export function sendExceptionNotice(e: unknown): RefusalNotice {
  const message = e instanceof Error ? e.message : typeof e === "string" ? e : "";
  return { title: t`Message not sent`, text: message || t`Couldn't send your message. Please try again.` };
}

/** The channel's slow mode in seconds (the older key name too). */
export function slowModeOf(channel: Pick<Channel, "slowModeSeconds"> & { slow_mode_seconds?: unknown } | null | undefined): number {
  const v = Number(channel?.slowModeSeconds ?? channel?.slow_mode_seconds ?? 0);
  return Number.isFinite(v) && v > 0 ? v : 0;
}

/** Whether the channel stands behind the age or terms gate (before it was accepted). */
export const isGated = (channel: Pick<Channel, "isNsfw" | "termsRequired"> | null | undefined): boolean => !!channel && (channel.termsRequired === true || channel.isNsfw === true);
