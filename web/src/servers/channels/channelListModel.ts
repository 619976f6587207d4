// The channel list's rules without React: grouping, drop positions, locks and badges, and
// reading what another program dropped on the list.
import { bHas } from "../permissions";
import { categoryOf, isVoiceType, pos, uncategorizedId, UNCATEGORIZED_POSITION, type Category, type Channel } from "../types";

export type ChannelGroup = { id: string; category: Category | null; name: string; position: number; channels: Channel[] };

const byPosition = <T extends { position?: unknown }>(list: readonly T[]) => [...list].sort((a, b) => pos(a) - pos(b));

/** Categories in position order with their channels, then the uncategorised group when it has any. */
export function groupChannels(serverId: string, channels: readonly Channel[], categories: readonly Category[]): ChannelGroup[] {
  const known = new Set(categories.map((c) => c.id));
  const byCategory = new Map<string, Channel[]>();
  const loose: Channel[] = [];
  for (const ch of channels) {
    const cat = categoryOf(ch);
    if (cat && known.has(cat)) {
      const list = byCategory.get(cat);
      if (list) list.push(ch);
      else byCategory.set(cat, [ch]);
    } else loose.push(ch);
  }
  const groups: ChannelGroup[] = byPosition(categories).map((c) => ({
    id: c.id,
    category: c,
    name: c.name ?? "",
    position: pos(c),
    channels: byPosition(byCategory.get(c.id) ?? []),
  }));
  if (loose.length > 0) groups.push({ id: uncategorizedId(serverId), category: null, name: "Uncategorized", position: UNCATEGORIZED_POSITION, channels: byPosition(loose) });
  return groups;
}

/** Whether some channel names a category the store does not hold (the list then fetches them). */
export const needsCategoryFetch = (channels: readonly Channel[], categories: readonly Category[]) =>
  categories.length === 0 && channels.some((c) => categoryOf(c) !== null);

/** The rows a group shows: all of them, or when collapsed only the open channel. */
export function visibleRows(group: ChannelGroup, collapsed: boolean, selectedId: string | null): Channel[] {
  return collapsed ? group.channels.filter((c) => c.id === selectedId) : group.channels;
}

const LEGACY_COLOURS = new Set(["#5865f2", "#99aab5"]);
/** The colour a category name is drawn in; the two old default colours draw in the normal colour. */
export function categoryNameColour(colour: unknown): string | undefined {
  if (typeof colour !== "string" || !colour.trim()) return undefined;
  return LEGACY_COLOURS.has(colour.trim().toLowerCase()) ? undefined : colour;
}

/** The new position of a channel dropped before or after `targetId` within `categoryChannels`. */
export function channelDropPosition(categoryChannels: readonly Channel[], draggedId: string, targetId: string | null, where: "before" | "after"): number {
  const rest = byPosition(categoryChannels.filter((c) => c.id !== draggedId));
  const target = targetId ? rest.find((c) => c.id === targetId) : undefined;
  const last = rest[rest.length - 1];
  if (!target || (where === "after" && target === last)) return rest.length === 0 ? 0 : Math.max(0, Math.max(...rest.map(pos)) + 1);
  return Math.max(0, where === "before" ? pos(target) : pos(target) + 1);
}

/** The body of a channel reorder; the uncategorised group travels as null. */
export function reorderBody(serverId: string, channelId: string, groupId: string, newPosition: number) {
  return { channelId, newCategoryId: groupId === uncategorizedId(serverId) ? null : groupId, newPosition };
}

/** The real categories with `draggedId` moved before or after `targetId`, numbered 0, 1, 2 … */
export function reorderCategories(categories: readonly Category[], draggedId: string, targetId: string, where: "before" | "after"): Category[] | null {
  const list = byPosition(categories);
  const dragged = list.find((c) => c.id === draggedId);
  if (!dragged || draggedId === targetId || !list.some((c) => c.id === targetId)) return null;
  const rest = list.filter((c) => c !== dragged);
  const at = rest.findIndex((c) => c.id === targetId) + (where === "after" ? 1 : 0);
  rest.splice(at, 0, dragged);
  return rest.map((c, i) => ({ ...c, position: i }));
}

const VIEW_CHANNELS = "VIEW_CHANNELS";

/** Hidden: the channel has its own set and it lacks viewing, and the user is no administrator. */
export function isHiddenChannel(perms: Record<string, number> | undefined, channelId: string): boolean {
  if (!perms || !(channelId in perms) || channelId === "server") return false;
  return !bHas(perms[channelId], VIEW_CHANNELS) && !bHas(perms.server ?? 0, "ADMINISTRATOR");
}

export const isLocked = (channel: Channel, hidden: boolean) => channel.isPrivate === true || hidden;

/** The row's number: the larger of unread and mentions, none for the open or a hidden channel. */
export function channelBadge(unread: number | undefined, mentions: number | undefined, selected: boolean, hidden: boolean): number {
  if (selected || hidden) return 0;
  return Math.max(0, unread ?? 0, mentions ?? 0);
}
export const badgeText = (n: number) => (n > 99 ? "99+" : String(n));

/** Types whose rows never carry workspace drag data. */
const NOT_TEXT_LIKE = new Set(["voice", "video", "calendar", "tasks", "threads"]);
export const isTextLike = (type: unknown) => !NOT_TEXT_LIKE.has(typeof type === "string" ? type : "");

export const CHANNEL_DRAG_TYPE = "application/x-corvel-channel";
export const PARTICIPANT_DRAG_TYPE = "application/json";

export type KnownWorld = {
  channel: (serverId: string, channelId: string) => Channel | null;
  participant: (serverId: string, channelId: string, userId: string) => boolean;
};

export type ChannelDrop = { kind: "channel"; serverId: string; channelId: string; channel: Channel };
export type ParticipantDrop = { kind: "participant"; userId: string; userName: string; sourceChannelId: string };

const text = (v: unknown, max = 200): string | null => (typeof v === "string" && v.length > 0 && v.length <= max ? v : null);
function parse(raw: string | null | undefined): Record<string, unknown> | null {
  if (!raw || raw.length > 10_000) return null;
  try {
    const v: unknown = JSON.parse(raw);
    return v && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/** A dropped channel, only when the store knows it. */
export function readChannelDrop(raw: string | null | undefined, world: KnownWorld): ChannelDrop | null {
  const v = parse(raw);
  const serverId = text(v?.serverId);
  const channelId = text(v?.channelId);
  if (!serverId || !channelId) return null;
  const channel = world.channel(serverId, channelId);
  return channel ? { kind: "channel", serverId, channelId, channel } : null;
}

/** A dropped voice participant, only from a voice channel of this server that holds them. */
export function readParticipantDrop(raw: string | null | undefined, serverId: string, world: KnownWorld): ParticipantDrop | null {
  const v = parse(raw);
  if (!v || v.type !== "VOICE_PARTICIPANT") return null;
  const userId = text(v.userId);
  const sourceChannelId = text(v.sourceChannelId);
  if (!userId || !sourceChannelId) return null;
  const source = world.channel(serverId, sourceChannelId);
  if (!source || !isVoiceType(source.type) || !world.participant(serverId, sourceChannelId, userId)) return null;
  return { kind: "participant", userId, userName: text(v.userName, 100) ?? userId, sourceChannelId };
}
