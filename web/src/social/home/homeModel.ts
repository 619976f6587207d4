// The home page's choices as plain functions: greeting, live room, top servers, the friends
// panel's groups and lines, request names, counts and the pull-to-refresh distance.
import { plural, t } from "@lingui/core/macro";
import { DM_SERVER_KEY, type HomeVoiceState, type HomeVoiceStates } from "./homeSources";

export function greeting(hour: number): string {
  if (hour < 5) return t`Late night,`;
  if (hour < 12) return t`Morning,`;
  if (hour < 18) return t`Afternoon,`;
  return t`Evening,`;
}

/** A count as a badge shows it: above `max`, "max+". */
export function capCount(n: number, max = 99): string {
  return n > max ? `${max}+` : String(Math.max(0, n));
}

// --- live room -----------------------------------------------------------------------------

export type LiveRoom = {
  serverId: string;
  channelId: string;
  userIds: string[];
  friendIds: string[];
  selfHere: boolean;
  /** A friend sharing their screen, if any. */
  streamerId: string | null;
  anyoneStreaming: boolean;
  states: HomeVoiceState[];
};

/**
 * The busiest voice channel of the rail's servers: 100 points a friend, one a user. An equal
 * score keeps the channel met first; servers outside the rail and direct calls never count.
 */
export function pickLiveRoom(voice: HomeVoiceStates, railServerIds: ReadonlySet<string>, friendIds: ReadonlySet<string>, selfId: string | null): LiveRoom | null {
  let best: LiveRoom | null = null;
  let bestScore = 0;
  for (const [serverId, channels] of Object.entries(voice)) {
    if (serverId === DM_SERVER_KEY || !railServerIds.has(serverId)) continue;
    for (const [channelId, users] of Object.entries(channels ?? {})) {
      const states = Object.values(users ?? {}).filter((s) => s?.userId);
      if (states.length === 0) continue;
      const friends = states.filter((s) => friendIds.has(s.userId));
      const score = 100 * friends.length + states.length;
      if (score <= bestScore) continue;
      bestScore = score;
      best = {
        serverId,
        channelId,
        userIds: states.map((s) => s.userId),
        friendIds: friends.map((s) => s.userId),
        selfHere: !!selfId && states.some((s) => s.userId === selfId),
        streamerId: friends.find((s) => s.selfStream)?.userId ?? null,
        anyoneStreaming: states.some((s) => s.selfStream),
        states,
      };
    }
  }
  return best;
}

/** Who the hero names: up to three friends beside a streaming one, or only a head count. */
export function liveRoomPeople(room: LiveRoom): { friendNames: string[]; streamer: boolean; count: number } | { friendNames: null; count: number } {
  if (room.friendIds.length === 0) return { friendNames: null, count: room.userIds.length };
  const others = room.friendIds.filter((id) => id !== room.streamerId).slice(0, 3);
  return { friendNames: others, streamer: !!room.streamerId, count: room.userIds.length };
}

// --- top servers ---------------------------------------------------------------------------

type ServerLike = { id: string; name?: string; icon?: string | null; banner?: string; bannerUrl?: string };
type ChannelLike = { id: string; name?: string; type?: string };

export type TopServer = {
  id: string;
  name: string;
  art: string | null;
  unread: number;
  topChannel: { id: string; name: string } | null;
  voiceCount: number;
};

export type UnreadSource = {
  serverChannels: Readonly<Record<string, readonly ChannelLike[] | undefined>>;
  unreadCounts: Readonly<Record<string, number | undefined>>;
  serverUnreadTotals: Readonly<Record<string, number | undefined>>;
};

const pos = (n: number | undefined) => (typeof n === "number" && n > 0 ? n : 0);

/** Servers with unread messages first, the most unread first, then in rail order; six. */
export function topServers(railServers: readonly ServerLike[], src: UnreadSource, voice: HomeVoiceStates, limit = 6): TopServer[] {
  const rows = railServers.map((s, index) => {
    const channels = src.serverChannels[s.id];
    let unread: number;
    let topChannel: TopServer["topChannel"] = null;
    if (channels && channels.length) {
      unread = 0;
      let most = 0;
      for (const c of channels) {
        const n = pos(src.unreadCounts[c.id]);
        unread += n;
        if (n > most) [most, topChannel] = [n, { id: c.id, name: c.name ?? "" }];
      }
    } else unread = pos(src.serverUnreadTotals[s.id]);
    const voiceCount = Object.values(voice[s.id] ?? {}).reduce((sum, users) => sum + Object.keys(users ?? {}).length, 0);
    const art = s.bannerUrl || s.banner || s.icon || null;
    return { index, row: { id: s.id, name: s.name ?? "", art, unread, topChannel, voiceCount } };
  });
  rows.sort((a, b) => (b.row.unread > 0 ? 1 : 0) - (a.row.unread > 0 ? 1 : 0) || b.row.unread - a.row.unread || a.index - b.index);
  return rows.slice(0, limit).map((r) => r.row);
}

// --- friends panel -------------------------------------------------------------------------

export type PanelStatus = "online" | "idle" | "dnd" | "offline";

export type FriendRow = {
  id: string;
  name: string;
  username: string;
  avatarUrl?: string;
  status: PanelStatus;
  activity: string;
  voice: { channelName: string | null; serverName: string | null; streaming: boolean; muted: boolean } | null;
};

export const OFFLINE_SHOWN = 8;

export function groupFriendRows(rows: readonly FriendRow[]): { inVoice: FriendRow[]; online: FriendRow[]; offline: FriendRow[] } {
  const out = { inVoice: [] as FriendRow[], online: [] as FriendRow[], offline: [] as FriendRow[] };
  for (const r of rows) {
    if (r.status === "offline") out.offline.push(r);
    else if (r.voice) out.inVoice.push(r);
    else out.online.push(r);
  }
  return out;
}

/** The line under a friend's name. */
export function friendSecondLine(r: FriendRow): string {
  if (r.status === "offline") return t`Offline`;
  if (r.voice) {
    const v = r.voice;
    const where = v.channelName ? t`In ${v.channelName}` : v.serverName ? t`In voice · ${v.serverName}` : t`In voice`;
    const flag = v.streaming ? t`streaming` : v.muted ? t`muted` : "";
    return flag ? `${where} · ${flag}` : where;
  }
  if (r.activity) return r.activity;
  if (r.status === "idle") return t`Idle`;
  if (r.status === "dnd") return t`Do not disturb`;
  return t`Online`;
}

export function matchesFilter(r: Pick<FriendRow, "name" | "username">, text: string): boolean {
  const q = text.trim().toLowerCase();
  return !q || r.name.toLowerCase().includes(q) || r.username.toLowerCase().includes(q);
}

/** The senders of the waiting requests: two names and how many more, or the names as a list. */
export function requestNames(names: readonly string[], locale: string): string {
  if (names.length > 2) {
    const [a, b] = names;
    const n = names.length - 2;
    return plural(n, { one: `${a}, ${b} and # other`, other: `${a}, ${b} and # others` });
  }
  return joinNames(names, locale);
}

/** Names joined as a list in the current language. */
export function joinNames(names: readonly string[], locale: string): string {
  try {
    return new Intl.ListFormat(locale || "en", { type: "conjunction" }).format(names);
  } catch {
    return new Intl.ListFormat("en", { type: "conjunction" }).format(names);
  }
}

// --- pull to refresh -----------------------------------------------------------------------

export const PULL_TRIGGER_PX = 80;
export const PULL_MAX_PX = 100;

/** How far the list follows a finger that travelled `travel` pixels down. */
export function pullDistance(travel: number): number {
  return Math.min(PULL_MAX_PX, Math.max(0, travel * 0.4));
}

// --- conversation times --------------------------------------------------------------------

const DAY_MS = 86_400_000;
const startOfDay = (d: Date) => new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();

/** Hour and minute today, "Yesterday", the weekday within a week, else month and day. */
export function chatTime(iso: string | undefined, locale: string, now = new Date()): string {
  const at = iso ? new Date(iso) : null;
  if (!at || !Number.isFinite(at.getTime())) return "";
  const days = Math.round((startOfDay(now) - startOfDay(at)) / DAY_MS);
  const fmt = (o: Intl.DateTimeFormatOptions) => new Intl.DateTimeFormat(locale || "en", o).format(at);
  if (days <= 0) return fmt({ hour: "numeric", minute: "2-digit" });
  if (days === 1) return t`Yesterday`;
  if (days < 7) return fmt({ weekday: "short" });
  return fmt({ month: "short", day: "numeric" });
}

/** The address of a conversation: by username, else by id. */
export function dmPath(user: { id: string; username?: string | null }, messageId?: string): string {
  const base = `/dm/${encodeURIComponent(user.username || user.id)}`;
  return messageId ? `${base}?msg=${encodeURIComponent(messageId)}` : base;
}

export function profilePath(user: { id: string; username?: string | null }): string {
  return `/profile/${encodeURIComponent(user.username || user.id)}`;
}
