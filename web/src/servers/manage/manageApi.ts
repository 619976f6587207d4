// REST calls of the channel and category tools: overwrites, webhooks, the guide and the
// member search. Answers are read defensively; a failure throws the ApiError of apiFetch.
import { apiFetch } from "../../core/api/apiFetch";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { withQuery, withSegments } from "../../core/api/paths";
import { toBits, type WireOverwrite } from "../permissions";

const list = (v: unknown): Record<string, unknown>[] => (Array.isArray(v) ? v.filter((x): x is Record<string, unknown> => !!x && typeof x === "object") : []);
const text = (v: unknown): string => (typeof v === "string" ? v : v === undefined || v === null ? "" : String(v));

export function readWireOverwrites(raw: unknown): WireOverwrite[] {
  return list(raw)
    .map((o) => ({
      target_id: text(o.target_id ?? o.targetId),
      target_type: (o.target_type ?? o.type) === "role" ? ("role" as const) : ("user" as const),
      allow: Number(toBits(o.allow ?? 0)),
      deny: Number(toBits(o.deny ?? 0)),
    }))
    .filter((o) => o.target_id !== "");
}

// --- Overwrites ---

export type ChannelOverwrites = { overwrites: WireOverwrite[]; categoryId: string | null; categoryName: string; synced: boolean };

const channelPermissionsUrl = (channelId: string, ...rest: string[]) => withSegments(API_ENDPOINTS.CHANNEL_PERMISSIONS, channelId, "permissions", ...rest);
const categoryPermissionsUrl = (serverId: string, categoryId: string) => `${API_ENDPOINTS.UPDATE_CATEGORY(serverId, categoryId)}/permissions`;

export async function loadChannelOverwrites(channelId: string): Promise<ChannelOverwrites> {
  const res = (await apiFetch<Record<string, unknown>>(channelPermissionsUrl(channelId))) ?? {};
  const categoryId = typeof res.category_id === "string" && res.category_id !== "" ? res.category_id : null;
  return { overwrites: readWireOverwrites(res.permission_overrides), categoryId, categoryName: text(res.category_name), synced: res.synced === true };
}

export async function syncChannelWithCategory(channelId: string): Promise<void> {
  await apiFetch(channelPermissionsUrl(channelId, "sync"), { method: "POST", body: {} });
}

export async function loadCategoryOverwrites(serverId: string, categoryId: string): Promise<WireOverwrite[]> {
  const res = (await apiFetch<Record<string, unknown>>(categoryPermissionsUrl(serverId, categoryId))) ?? {};
  return readWireOverwrites(res.permission_overrides);
}

export async function saveCategoryOverwrites(serverId: string, categoryId: string, overwrites: WireOverwrite[]): Promise<void> {
  await apiFetch(categoryPermissionsUrl(serverId, categoryId), { method: "PUT", body: { permission_overrides: overwrites } });
}

// --- Member search of the overwrite editor ---

export type FoundMember = { id: string; name: string; username: string; avatarUrl: string | null };

export async function searchMembers(serverId: string, search: string, signal?: AbortSignal): Promise<FoundMember[]> {
  const url = withQuery(withSegments(API_ENDPOINTS.SERVER_MEMBERS_CACHED, serverId, "members"), { page: 1, limit: 20, search });
  const res = (await apiFetch<Record<string, unknown>>(url, { signal })) ?? {};
  const data = res.data && typeof res.data === "object" ? (res.data as Record<string, unknown>) : res;
  return list(data.members)
    .map((m) => {
      const id = text(m.userId ?? m.id);
      const username = text(m.username);
      return { id, username, name: text(m.nickname) || text(m.name) || text(m.displayName) || username || id, avatarUrl: typeof m.avatarUrl === "string" ? m.avatarUrl : null };
    })
    .filter((m) => m.id !== "");
}

// --- Webhooks ---

// `url` posts into the channel without signing in: it is kept only to be copied.
export type Webhook = { id: string; name: string; channelId: string; url: string };

function readWebhook(o: Record<string, unknown>): Webhook {
  return { id: text(o.id), name: text(o.name), channelId: text(o.channelId ?? o.channel_id), url: text(o.url) };
}

export async function listWebhooks(serverId: string): Promise<Webhook[]> {
  const res = (await apiFetch<Record<string, unknown>>(API_ENDPOINTS.WEBHOOKS(serverId))) ?? {};
  return list(res.webhooks).map(readWebhook).filter((w) => w.id !== "");
}

export async function createWebhook(serverId: string, channelId: string, name: string): Promise<Webhook | null> {
  const res = (await apiFetch<Record<string, unknown>>(API_ENDPOINTS.WEBHOOKS(serverId), { method: "POST", body: { name, channelId } })) ?? {};
  const raw = res.webhook && typeof res.webhook === "object" ? (res.webhook as Record<string, unknown>) : null;
  return raw ? readWebhook(raw) : null;
}

export async function renameWebhook(serverId: string, webhookId: string, name: string): Promise<void> {
  await apiFetch(API_ENDPOINTS.WEBHOOK(serverId, webhookId), { method: "PATCH", body: { name } });
}

export async function deleteWebhook(serverId: string, webhookId: string): Promise<void> {
  await apiFetch(API_ENDPOINTS.WEBHOOK(serverId, webhookId), { method: "DELETE" });
}

// --- Server guide ---

export const GUIDE_LIMITS = { title: 100, body: 2000, resources: 30, resourceTitle: 100, resourceDescription: 300 } as const;

export type GuideResource = { channel_id: string; title: string; description: string; emoji: string };
export type Guide = { exists: boolean; enabled: boolean; welcome_title: string; welcome_body: string; resources: GuideResource[] };
export type GuideFields = Omit<Guide, "exists">;

export function readGuide(raw: unknown): Guide {
  const g = raw && typeof raw === "object" ? (raw as Record<string, unknown>) : {};
  return {
    exists: g.exists === true,
    enabled: g.enabled !== false,
    welcome_title: text(g.welcome_title),
    welcome_body: text(g.welcome_body),
    resources: list(g.resources).map((r) => ({ channel_id: text(r.channel_id), title: text(r.title), description: text(r.description), emoji: text(r.emoji) })),
  };
}

export async function loadGuide(serverId: string): Promise<Guide> {
  const res = (await apiFetch<Record<string, unknown>>(API_ENDPOINTS.SERVER_GUIDE(serverId))) ?? {};
  return readGuide(res.guide);
}

export async function saveGuide(serverId: string, fields: GuideFields): Promise<Guide> {
  const { enabled, welcome_title, welcome_body, resources } = fields;
  const res = (await apiFetch<Record<string, unknown>>(API_ENDPOINTS.SERVER_GUIDE(serverId), { method: "PUT", body: { enabled, welcome_title, welcome_body, resources } })) ?? {};
  return res.guide ? readGuide(res.guide) : { exists: true, ...fields };
}
