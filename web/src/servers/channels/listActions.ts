// The channel list's platform calls: categories (optimistic, rolled back on failure), the two
// reorders (the store moves only on their echoes, except category order), voice moves and
// the fetch of categories the store lacks.
import { apiFetch } from "../../core/api/apiFetch";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { createLogger } from "../../core/logger";
import { createNonce } from "../../core/nonce";
import { getServerCategories, setServerCategories, updateServerCategory } from "../categoryActions";
import { getServerChannels, writeServerChannels } from "../channelActions";
import { categoryPendingNonces } from "../serverStoreState";
import { categoryOf, type Category } from "../types";
import { reorderBody } from "./channelListModel";

const log = createLogger("ChannelList");
export type Outcome = { success: boolean; error?: string };
const errorText = (e: unknown) => (e instanceof Error ? e.message : typeof e === "string" ? e : "");

type Answer = { success?: boolean; message?: string; error?: string; data?: { category?: Category; categories?: Category[] } } | null;
function refused(body: Answer): string | null {
  return body && body.success === false ? body.message || body.error || "" : null;
}

export const DEFAULT_CATEGORY_EMOJI = "📁";
export const CATEGORY_COLOURS = [
  "var(--role-owner)",
  "var(--role-admin)",
  "var(--role-vet)",
  "var(--role-staff)",
  "var(--role-og)",
  "var(--role-l10)",
  "var(--role-l5)",
  "var(--text-muted)",
] as const;
export const DEFAULT_CATEGORY_COLOUR = "var(--role-staff)";

export async function createCategory(serverId: string, name: string, color: string, emoji = DEFAULT_CATEGORY_EMOJI): Promise<Outcome> {
  const nonce = createNonce();
  categoryPendingNonces.add(nonce);
  const temp: Category = { id: nonce, name, emoji, color, position: 0, serverId, createdAt: new Date().toISOString(), channels: [] };
  setServerCategories(serverId, [...getServerCategories(serverId), temp]);
  try {
    const body = await apiFetch<Answer>(API_ENDPOINTS.CREATE_CATEGORY(serverId), { method: "POST", body: { name, emoji, color, position: 0, nonce } });
    const no = refused(body);
    if (no !== null) throw new Error(no);
    const real = body?.data?.category;
    // The echo may have come first and already swapped the row.
    if (real?.id && categoryPendingNonces.has(nonce)) {
      categoryPendingNonces.delete(nonce);
      setServerCategories(serverId, [...getServerCategories(serverId).filter((c) => c.id !== nonce && c.id !== real.id), { ...real, serverId }]);
    }
    return { success: true };
  } catch (e) {
    categoryPendingNonces.delete(nonce);
    setServerCategories(serverId, getServerCategories(serverId).filter((c) => c.id !== nonce));
    return { success: false, error: errorText(e) };
  }
}

export async function editCategory(serverId: string, categoryId: string, changes: { name: string; color: string }): Promise<Outcome> {
  const before = getServerCategories(serverId).find((c) => c.id === categoryId);
  if (!before) return { success: false, error: "Category not found" };
  updateServerCategory(serverId, categoryId, changes);
  try {
    const body = await apiFetch<Answer>(API_ENDPOINTS.UPDATE_CATEGORY(serverId, categoryId), {
      method: "PUT",
      body: { name: changes.name, emoji: before.emoji ?? DEFAULT_CATEGORY_EMOJI, color: changes.color, isCollapsed: before.isCollapsed ?? false, nonce: createNonce() },
    });
    const no = refused(body);
    if (no !== null) throw new Error(no);
    return { success: true };
  } catch (e) {
    updateServerCategory(serverId, categoryId, () => before);
    return { success: false, error: errorText(e) };
  }
}

export async function deleteCategory(serverId: string, categoryId: string): Promise<Outcome> {
  const categories = getServerCategories(serverId);
  const channels = getServerChannels(serverId);
  if (!categories.some((c) => c.id === categoryId)) return { success: false, error: "Category not found" };
  setServerCategories(serverId, categories.filter((c) => c.id !== categoryId));
  writeServerChannels(serverId, channels.map((c) => (categoryOf(c) === categoryId ? { ...c, categoryId: "uncategorized" } : c)));
  try {
    const body = await apiFetch<Answer>(API_ENDPOINTS.DELETE_CATEGORY(serverId, categoryId), { method: "DELETE", body: { nonce: createNonce() } });
    const no = refused(body);
    if (no !== null) throw new Error(no);
    return { success: true };
  } catch (e) {
    setServerCategories(serverId, categories);
    writeServerChannels(serverId, channels);
    return { success: false, error: errorText(e) };
  }
}

/** Moves a channel; the list changes when the platform's CHANNEL_REORDER arrives. */
export async function reorderChannel(serverId: string, channelId: string, groupId: string, newPosition: number): Promise<Outcome> {
  try {
    const body = await apiFetch<Answer>(API_ENDPOINTS.REORDER_CHANNELS(serverId), { method: "PUT", body: reorderBody(serverId, channelId, groupId, newPosition) });
    const no = refused(body);
    return no === null ? { success: true } : { success: false, error: no };
  } catch (e) {
    return { success: false, error: errorText(e) };
  }
}

/** Stores the new category order at once and sends it; a refusal puts the old order back. */
export async function saveCategoryOrder(serverId: string, ordered: Category[]): Promise<Outcome> {
  const before = getServerCategories(serverId);
  setServerCategories(serverId, ordered);
  try {
    const body = await apiFetch<Answer>(API_ENDPOINTS.REORDER_CATEGORIES(serverId), {
      method: "PUT",
      body: { categoryOrders: ordered.map((c) => ({ categoryId: c.id, position: c.position ?? 0 })) },
    });
    const no = refused(body);
    if (no !== null) throw new Error(no);
    return { success: true };
  } catch (e) {
    setServerCategories(serverId, before);
    return { success: false, error: errorText(e) };
  }
}

export async function moveMember(serverId: string, userId: string, fromChannelId: string, toChannelId: string): Promise<Outcome> {
  try {
    const body = await apiFetch<Answer>(API_ENDPOINTS.MOVE_MEMBER, {
      method: "POST",
      body: { server_id: serverId, user_id: userId, from_channel_id: fromChannelId, to_channel_id: toChannelId },
    });
    const no = refused(body);
    return no === null ? { success: true } : { success: false, error: no };
  } catch (e) {
    return { success: false, error: errorText(e) };
  }
}

export const CATEGORY_FETCH_TIMEOUT_MS = 3000;

/** Fetches a server's categories into the store; gives up after three seconds. */
export async function fetchMissingCategories(serverId: string): Promise<void> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), CATEGORY_FETCH_TIMEOUT_MS);
  try {
    const body = await apiFetch<Answer>(`${API_ENDPOINTS.SERVER_CATEGORIES(serverId)}?includeChannels=false`, { signal: abort.signal });
    const list = body?.data?.categories;
    if (Array.isArray(list) && getServerCategories(serverId).length === 0) setServerCategories(serverId, list.map((c) => ({ ...c, serverId })));
  } catch (e) {
    if (abort.signal.aborted) log.warn(`Loading the categories of ${serverId} timed out; the list stays uncategorised`);
    else log.error(`Loading the categories of ${serverId} failed:`, e);
  } finally {
    clearTimeout(timer);
  }
}
