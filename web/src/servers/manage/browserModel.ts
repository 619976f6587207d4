// What the Channels & Roles browser lists, as plain functions.
import { PERMISSION_NAMES, ROLE_EDITOR_SECTIONS, bHas, toBits, isDefaultRole, sortRoles, type PermissionKey, type Role } from "../permissions";
import { categoryOf, pos, type Category, type Channel } from "../types";

export type ChannelGroup = { id: string | null; name: string; channels: Channel[] };

const byPosition = <T extends { position?: unknown }>(list: readonly T[]) => [...list].sort((a, b) => pos(a) - pos(b));
const contains = (value: unknown, q: string) => typeof value === "string" && value.toLowerCase().includes(q);

/**
 * Channels grouped by category in position order, channels without a known category last;
 * with a filter, only channels whose name, topic or description holds it, and no empty groups.
 */
export function browseChannels(channels: readonly Channel[], categories: readonly Category[], filter: string): ChannelGroup[] {
  const q = filter.trim().toLowerCase();
  const shown = q ? channels.filter((c) => contains(c.name, q) || contains(c.topic, q) || contains(c.description, q)) : channels;
  const known = new Set(categories.map((c) => c.id));
  const groups: ChannelGroup[] = byPosition(categories).map((k) => ({
    id: k.id,
    name: k.name ?? "",
    channels: byPosition(shown.filter((c) => categoryOf(c) === k.id)),
  }));
  const rest = byPosition(shown.filter((c) => {
    const k = categoryOf(c);
    return k === null || !known.has(k);
  }));
  groups.push({ id: null, name: "", channels: rest });
  return groups.filter((g) => g.channels.length > 0);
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
