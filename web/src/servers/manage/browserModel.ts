// What the Channels & Roles browser lists, as plain functions.
import { PERMISSION_NAMES, ROLE_EDITOR_SECTIONS, bHas, toBits, isDefaultRole, sortRoles, type PermissionKey, type Role } from "../permissions";
import { groupChannels } from "../channels/channelListModel";
import type { Category, Channel } from "../types";

export type ChannelGroup = { id: string | null; name: string; channels: Channel[] };

const contains = (value: unknown, q: string) => typeof value === "string" && value.toLowerCase().includes(q);

/**
 * The channel list's groups (uncategorised last, with the id null); with a filter, only
 * channels whose name, topic or description holds it, and no empty groups.
 */
export function browseChannels(channels: readonly Channel[], categories: readonly Category[], filter: string): ChannelGroup[] {
  const q = filter.trim().toLowerCase();
  const shown = q ? channels.filter((c) => contains(c.name, q) || contains(c.topic, q) || contains(c.description, q)) : channels;
  return groupChannels("", shown, categories)
    .filter((g) => g.channels.length > 0)
    .map((g) => (g.category ? { id: g.id, name: g.name, channels: g.channels } : { id: null, name: "", channels: g.channels }));
}

/** Roles in display order, without those holding ADMINISTRATOR, filtered by name. */
export function browseRoles<R extends Role>(roles: readonly R[], filter: string): R[] {
  const q = filter.trim().toLowerCase();
  return sortRoles(roles).filter((r) => !bHas(toBits(r.permissions ?? 0), "ADMINISTRATOR") && (!q || contains(r.name, q)));
}

export type RoleSection = { id: string; name: string; permissions: { key: PermissionKey; name: string }[] };

/** The role-editor sections with the bits the role holds; sections it holds nothing of are left out. */
export function roleSections(role: Role): RoleSection[] {
  return ROLE_EDITOR_SECTIONS.map((s) => ({
    id: s.id,
    name: s.name,
    permissions: s.permissions.filter((k) => bHas(toBits(role.permissions ?? 0), k)).map((k) => ({ key: k, name: PERMISSION_NAMES[k] })),
  })).filter((s) => s.permissions.length > 0);
}

export type RoleDescription = "baseline" | "adds" | "nothing";

export function describeRole(role: Role): RoleDescription {
  if (isDefaultRole(role)) return "baseline";
  return roleSections(role).length === 0 ? "nothing" : "adds";
}

export const roleMemberCount = (role: Role): number => Number(role.member_count ?? role.memberCount ?? 0) || 0;
