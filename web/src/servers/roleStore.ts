// The roles of each server as the REST API lists them, for the role editor and member
// screens. Reorders are written locally first and restored when the platform refuses.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { apiFetch } from "../core/api/apiFetch";
import { API_ENDPOINTS } from "../core/api/endpoints";
import { withQuery, withSegments } from "../core/api/paths";
import { createLogger } from "../core/logger";
import { EVERYONE, isDefaultRole, planRoleMove, planRoleMoveRelative, type Role, type RolePosition } from "./permissions";

const log = createLogger("RoleStore");

export type RoleStoreFields = { rolesByServerId: Record<string, Role[]>; isLoading: boolean; error: string | null };

export const initialRoleFields = (): RoleStoreFields => ({ rolesByServerId: {}, isLoading: false, error: null });
export const roleStore = createStore<RoleStoreFields>()(() => initialRoleFields());
export const useRoleStore = <T>(selector: (s: RoleStoreFields) => T): T => useStore(roleStore, selector);

const rolesUrl = (serverId: string, ...rest: string[]) => withSegments(API_ENDPOINTS.SERVER_ROLES, serverId, "roles", ...rest);
const membersUrl = (serverId: string, ...rest: string[]) => withSegments(API_ENDPOINTS.SERVER_MEMBERS, serverId, "members", ...rest);
const errorText = (e: unknown) => (e instanceof Error ? e.message : String(e));
const NO_CACHE = { "Cache-Control": "no-cache" };

function setRoles(serverId: string, roles: Role[]): void {
  const s = roleStore.getState();
  roleStore.setState({ rolesByServerId: { ...s.rolesByServerId, [serverId]: roles } });
}

export async function fetchRoles(serverId: string): Promise<Role[]> {
  const old = roleStore.getState().rolesByServerId[serverId];
  if (!old) roleStore.setState({ isLoading: true });
  try {
    const res = await apiFetch<{ roles?: Role[] }>(rolesUrl(serverId));
    const roles = Array.isArray(res?.roles) ? res.roles : [];
    // Same list, same array: screens reading it do not re-render.
    if (JSON.stringify(roles) !== JSON.stringify(old)) setRoles(serverId, roles);
    roleStore.setState({ error: null });
    return roleStore.getState().rolesByServerId[serverId] ?? roles;
  } catch (e) {
    log.error(`Fetching roles of ${serverId} failed:`, e);
    roleStore.setState({ error: errorText(e) });
    return old ?? [];
  } finally {
    if (!old) roleStore.setState({ isLoading: false });
  }
}

function mergeRole(serverId: string, role: Role): void {
  const list = roleStore.getState().rolesByServerId[serverId] ?? [];
  const at = list.findIndex((r) => r.id === role.id);
  setRoles(serverId, at >= 0 ? list.map((r, i) => (i === at ? { ...r, ...role } : r)) : [...list, role]);
}

export type RoleFields = Partial<Pick<Role, "name" | "color" | "permissions" | "mentionable" | "hoist">>;

// Stores the answer's role, or reloads the list when the answer carries none.
async function saveRole(serverId: string, url: string, method: "POST" | "PUT", body: RoleFields): Promise<Role | null> {
  try {
    const res = await apiFetch<{ role?: Role }>(url, { method, body });
    if (res?.role?.id) mergeRole(serverId, res.role);
    else await fetchRoles(serverId);
    return res?.role ?? null;
  } catch (e) {
    roleStore.setState({ error: errorText(e) });
    return null;
  }
}

export function createRole(serverId: string, role: RoleFields): Promise<Role | null> {
  const { name, color, permissions, mentionable, hoist } = role;
  return saveRole(serverId, rolesUrl(serverId), "POST", { name, color, permissions, mentionable, hoist });
}

export function updateRole(serverId: string, roleId: string, fields: RoleFields): Promise<Role | null> {
  return saveRole(serverId, rolesUrl(serverId, roleId), "PUT", fields);
}

export async function deleteRole(serverId: string, roleId: string): Promise<boolean> {
  try {
    await apiFetch(rolesUrl(serverId, roleId), { method: "DELETE" });
    setRoles(serverId, (roleStore.getState().rolesByServerId[serverId] ?? []).filter((r) => r.id !== roleId));
    return true;
  } catch (e) {
    roleStore.setState({ error: errorText(e) });
    return false;
  }
}

export async function fetchMembers(serverId: string, limit = 100, offset = 0, search?: string): Promise<{ members: unknown[]; total: number }> {
  try {
    const url = withQuery(membersUrl(serverId), { limit, offset, search, t: Date.now() });
    const res = await apiFetch<{ members?: unknown[]; total?: number }>(url, { headers: NO_CACHE });
    return { members: res?.members ?? [], total: res?.total ?? 0 };
  } catch (e) {
    roleStore.setState({ error: errorText(e) });
    return { members: [], total: 0 };
  }
}

export async function setMemberRoles(serverId: string, userId: string, roleIds: string[]): Promise<boolean> {
  try {
    await apiFetch(membersUrl(serverId, userId, "roles"), { method: "PUT", body: { roles: roleIds } });
    return true;
  } catch (e) {
    roleStore.setState({ error: errorText(e) });
    return false;
  }
}

export async function fetchRoleMembers(
  serverId: string,
  roleId: string,
  { search, limit = 50, offset = 0 }: { search?: string; limit?: number; offset?: number } = {},
): Promise<{ total: number; members: unknown[] }> {
  const list = roleStore.getState().rolesByServerId[serverId] ?? [];
  const role = list.find((r) => r.id === roleId);
  const target = roleId === EVERYONE || (role && isDefaultRole(role)) ? "everyone" : roleId;
  try {
    const url = withQuery(rolesUrl(serverId, target, "members"), { limit, offset, t: Date.now(), search: search || undefined });
    const res = await apiFetch<{ total?: number; members?: unknown[] }>(url, { headers: NO_CACHE });
    return { total: res?.total ?? 0, members: res?.members ?? [] };
  } catch (e) {
    roleStore.setState({ error: errorText(e) });
    return { total: 0, members: [] };
  }
}

export async function fixMemberRolesFormat(serverId: string): Promise<Record<string, unknown>> {
  try {
    return (await apiFetch<Record<string, unknown>>(withSegments(API_ENDPOINTS.SERVER_ROLES, serverId, "fix-member-roles"), { method: "POST" })) ?? {};
  } catch (e) {
    return { fixed: false, error: errorText(e) };
  }
}

async function applyPositions(serverId: string, positions: RolePosition[]): Promise<boolean> {
  if (positions.length === 0) return true;
  const before = roleStore.getState().rolesByServerId[serverId] ?? [];
  const next = new Map(positions.map((p) => [p.roleId, p.position]));
  setRoles(serverId, before.map((r) => (next.has(r.id) ? { ...r, position: next.get(r.id) } : r)));
  try {
    await apiFetch(rolesUrl(serverId, "positions"), { method: "PUT", body: { positions } });
    return true;
  } catch (e) {
    log.error("Reordering roles failed:", e);
    roleStore.setState({ error: errorText(e) });
    setRoles(serverId, before);
    return false;
  }
}

export function moveRole(serverId: string, roleId: string, direction: "up" | "down"): Promise<boolean> {
  return applyPositions(serverId, planRoleMove(roleStore.getState().rolesByServerId[serverId] ?? [], roleId, direction));
}

export function moveRoleRelative(serverId: string, roleId: string, targetId: string, where: "before" | "after"): Promise<boolean> {
  return applyPositions(serverId, planRoleMoveRelative(roleStore.getState().rolesByServerId[serverId] ?? [], roleId, targetId, where));
}

export const resetRoleStore = () => roleStore.setState(initialRoleFields());
