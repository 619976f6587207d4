// Categories per server, kept sorted by position. The channel list makes the REST calls.
import { getServerState, setServerState } from "./serverStoreState";
import { pos, type Category } from "./types";

const sorted = (list: readonly Category[]) => [...list].sort((a, b) => pos(a) - pos(b));

export function getServerCategories(serverId: string): Category[] {
  return getServerState().serverCategories[serverId] ?? [];
}

export function setServerCategories(serverId: string, list: Category[]): void {
  if (!serverId) return;
  setServerState({ serverCategories: { ...getServerState().serverCategories, [serverId]: sorted(list ?? []) } });
}

export function updateServerCategory(serverId: string, categoryId: string, patch: Partial<Category> | ((c: Category) => Category)): void {
  if (!serverId || !categoryId) return;
  const list = getServerCategories(serverId);
  if (!list.some((c) => c.id === categoryId)) return;
  setServerCategories(
    serverId,
    list.map((c) => (c.id === categoryId ? (typeof patch === "function" ? patch(c) : { ...c, ...patch }) : c)),
  );
}

export function addServerCategory(serverId: string, category: Category): void {
  if (!serverId || !category?.id) return;
  const list = getServerCategories(serverId);
  if (list.some((c) => c.id === category.id)) return;
  setServerCategories(serverId, [...list, category]);
}

export function removeServerCategory(serverId: string, categoryId: string): void {
  if (!serverId || !categoryId) return;
  setServerCategories(serverId, getServerCategories(serverId).filter((c) => c.id !== categoryId));
}

export const CategoryActions = { getServerCategories, setServerCategories, updateServerCategory, addServerCategory, removeServerCategory };
