// The two search endpoints: a direct conversation by its peer, or a channel or a server.
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { apiFetch } from "../../core/api/apiFetch";
import type { Message } from "../store/types";
import type { SearchRequestParams, SearchSort } from "./queryParser";

export const SEARCH_PAGE_SIZE = 25;

export type SearchScope =
  | { kind: "dm"; userId: string }
  | { kind: "channel"; channelId: string; channelName: string; serverId?: string | null }
  | { kind: "server"; serverId: string };

/** A found message; server-wide answers name the channel. */
export type SearchResult = Message & { channelName?: string };

export type SearchPage = { results: SearchResult[]; total: number };

export function searchUrl(scope: SearchScope, params: SearchRequestParams, sort: SearchSort, offset: number): string {
  const q = new URLSearchParams();
  const { sort: _s, ...filters } = params;
  void _s;
  q.set("q", filters.q);
  if (scope.kind === "dm") q.set("user_id", scope.userId);
  else if (scope.kind === "channel") q.set("channel_id", scope.channelId);
  else q.set("server_id", scope.serverId);
  q.set("limit", String(SEARCH_PAGE_SIZE));
  q.set("offset", String(offset));
  q.set("sort", sort);
  for (const [k, v] of Object.entries(filters)) if (k !== "q" && v !== undefined) q.set(k, v);
  return `${scope.kind === "dm" ? API_ENDPOINTS.SEARCH_DM : API_ENDPOINTS.SEARCH_MESSAGES}?${q}`;
}

/** The answer's list (`messages` or `results`) and count (`total` or `totalCount`). */
export function readSearchAnswer(body: unknown): SearchPage {
  const b = (body && typeof body === "object" ? body : {}) as Record<string, unknown>;
  const list = Array.isArray(b.messages) ? b.messages : Array.isArray(b.results) ? b.results : [];
  const results = list.filter((m): m is SearchResult => !!m && typeof m === "object" && typeof (m as Message).id === "string");
  const n = typeof b.total === "number" ? b.total : typeof b.totalCount === "number" ? b.totalCount : results.length;
  return { results, total: Math.max(n, results.length) };
}

export async function fetchSearchPage(scope: SearchScope, params: SearchRequestParams, sort: SearchSort, offset: number): Promise<SearchPage> {
  return readSearchAnswer(await apiFetch<unknown>(searchUrl(scope, params, sort, offset)));
}
