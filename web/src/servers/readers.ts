// Records from the wire: the server keys the client keeps, the channel reader's two
// spellings, and the duplicate rule of channel lists.
import { createLogger } from "../core/logger";
import type { Channel, MemberEntry, Server } from "./types";

const log = createLogger("ServerReaders");

const SERVER_KEYS = [
  "id",
  "name",
  "description",
  "icon",
  "ownerId",
  "type",
  "inviteCode",
  "inviteCodeExpires",
  "defaultChannelId",
  "createdAt",
  "updatedAt",
  "screeningEnabled",
  "screeningRules",
  "screeningTerms",
  "screeningRequireApproval",
  "verificationLevel",
  "explicitContentFilter",
  "custom_roles",
  "member_roles",
  "memberCount",
  "banner",
  "bannerUrl",
  "category",
  "tags",
] as const;

/** Exactly the listed keys of the wire server; no icon is null, no banner or category is empty. */
export function readServer(wire: Record<string, unknown>, fallbackId?: string): Server {
  const out: Record<string, unknown> = {};
  for (const key of SERVER_KEYS) if (wire[key] !== undefined) out[key] = wire[key];
  out.id = typeof wire.id === "string" && wire.id ? wire.id : fallbackId;
  out.icon = wire.icon ? wire.icon : null;
  const banner = (wire.banner || wire.bannerUrl || "") as string;
  out.banner = banner;
  out.bannerUrl = banner;
  out.category = wire.category ? wire.category : "";
  out.tags = Array.isArray(wire.tags) ? wire.tags : [];
  return out as Server;
}

const CHANNEL_DEFAULTS = { isLocked: false, isNsfw: false, termsText: "", termsRequired: false, slowModeSeconds: 0, userLimit: 0 };

/** A channel from the wire, either spelling of its id, server and category keys. */
export function readChannel(raw: unknown, serverId?: string): Channel | null {
  if (!raw || typeof raw !== "object") return null;
  const {
    channel_id,
    server_id,
    category_id,
    permission_overrides: _po,
    permissionOverrides: _po2,
    // Event envelope, not the channel's.
    nonce: _nonce,
    _seq: _s,
    ...rest
  } = raw as Record<string, unknown>;
  const id = channel_id ?? rest.id;
  const sid = server_id ?? rest.serverId ?? serverId;
  if (typeof id !== "string" || !id || typeof sid !== "string" || !sid) return null;
  const channel: Record<string, unknown> = { ...CHANNEL_DEFAULTS, ...rest, id, serverId: sid };
  const cat = category_id !== undefined ? category_id : rest.categoryId;
  if (cat !== undefined) channel.categoryId = cat;
  for (const [k, v] of Object.entries(CHANNEL_DEFAULTS)) if (channel[k] === undefined || channel[k] === null) channel[k] = v;
  return channel as Channel;
}

export function readChannels(list: unknown, serverId: string): Channel[] {
  return Array.isArray(list) ? list.map((c) => readChannel(c, serverId)).filter((c): c is Channel => c !== null) : [];
}

const named = (c: Channel) => typeof c.name === "string" && c.name.trim() !== "";
const updated = (c: Channel) => (c.updatedAt ? Date.parse(c.updatedAt) || 0 : 0);

/** One row per id: a named row beats a blank one, else the later `updatedAt`. */
export function dedupeChannels(list: readonly Channel[]): Channel[] {
  const keep = new Map<string, Channel>();
  for (const c of list) {
    const held = keep.get(c.id);
    if (!held) keep.set(c.id, c);
    else if (named(c) !== named(held)) keep.set(c.id, named(c) ? c : held);
    else if (updated(c) > updated(held)) keep.set(c.id, c);
  }
  const removed = list.length - keep.size;
  if (removed > 0) log.warn(`Removed ${removed} duplicate channel row(s)`);
  return [...keep.values()];
}

type WireMember = MemberEntry & { timeoutUntil?: unknown };
const MEMBER_KEYS = ["nickname", "avatarUrl", "serverTag", "serverTagColor", "serverTagEmoji", "serverTagId"] as const;

function pickMember(m: WireMember): MemberEntry {
  const out: Record<string, unknown> = {};
  for (const k of MEMBER_KEYS) if (m[k] !== undefined && m[k] !== null && m[k] !== "") out[k] = m[k];
  return out as MemberEntry;
}

/** The session's rule: kept only when a nickname, an avatar or a tag is set. */
export function sessionMemberEntry(m: WireMember | null | undefined): MemberEntry | null {
  if (!m) return null;
  return m.nickname || m.avatarUrl || m.serverTag ? pickMember(m) : null;
}

/** The per-server rule: a nickname or a tag set, or the avatar key present at all. */
export function serverMemberEntry(m: WireMember | null | undefined): MemberEntry | null {
  if (!m) return null;
  if (!(m.nickname || "avatarUrl" in m || m.serverTag)) return null;
  return { ...pickMember(m), ...("avatarUrl" in m ? { avatarUrl: m.avatarUrl ?? null } : {}) };
}
