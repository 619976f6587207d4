// People and message search of the conversation sidebar: 300 ms after the last keystroke,
// ten results a kind; answers of older searches are dropped.
import { useEffect, useMemo, useState } from "react";
import { apiFetch } from "../core/api/apiFetch";
import { API_ENDPOINTS } from "../core/api/endpoints";
import { withQuery } from "../core/api/paths";
import { createLogger } from "../core/logger";

const log = createLogger("DMSearch");

export const DM_SEARCH_DELAY_MS = 300;
export const DM_SEARCH_LIMIT = 10;

export type DmSearchUser = { userId: string; name?: string; username?: string; avatarUrl?: string; isOnline?: boolean; isFriend?: boolean };
export type DmSearchMatch = { messageId: string; contentPreview: string; timestamp?: string };
export type DmSearchConversation = { userId: string; name?: string; username?: string; avatarUrl?: string; messageCount: number; matchingMessages: DmSearchMatch[] };
export type DmSearchResults = { users: DmSearchUser[]; conversations: DmSearchConversation[] };
export type DmSearchView = DmSearchResults & { query: string; isSearching: boolean; failed: boolean };

const EMPTY: DmSearchResults = { users: [], conversations: [] };

export async function fetchDmSearch(q: string): Promise<DmSearchResults> {
  const a = await apiFetch<{ users?: unknown; conversations?: unknown }>(withQuery(API_ENDPOINTS.SEARCH_GLOBAL, { q, limit: DM_SEARCH_LIMIT }));
  return {
    users: Array.isArray(a?.users) ? (a.users as DmSearchUser[]) : [],
    conversations: Array.isArray(a?.conversations) ? (a.conversations as DmSearchConversation[]) : [],
  };
}

/** The search without React: `set` per keystroke, `clear` to cancel; `onChange` gets each view. */
export function createDmSearch(onChange: (v: DmSearchView) => void, fetcher: (q: string) => Promise<DmSearchResults> = fetchDmSearch) {
  let seq = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let view: DmSearchView = { query: "", isSearching: false, failed: false, ...EMPTY };
  const emit = (patch: Partial<DmSearchView>) => onChange((view = { ...view, ...patch }));
  const cancel = () => {
    if (timer) clearTimeout(timer);
    timer = null;
    seq += 1;
  };
  return {
    set(raw: string) {
      const query = raw.trim();
      cancel();
      if (!query) return emit({ query, isSearching: false, failed: false, ...EMPTY });
      emit({ query, isSearching: true, failed: false });
      const mine = seq;
      timer = setTimeout(() => {
        timer = null;
        fetcher(query).then(
          (r) => mine === seq && emit({ isSearching: false, failed: false, ...r }),
          (e: unknown) => {
            if (mine !== seq) return;
            log.error("DM search error:", e);
            emit({ isSearching: false, failed: true, ...EMPTY });
          },
        );
      }, DM_SEARCH_DELAY_MS);
    },
    clear() {
      cancel();
      emit({ query: "", isSearching: false, failed: false, ...EMPTY });
    },
    dispose: cancel,
  };
}

export function useDMSearch(fetcher?: (q: string) => Promise<DmSearchResults>) {
  const [view, setView] = useState<DmSearchView>({ query: "", isSearching: false, failed: false, ...EMPTY });
  const search = useMemo(() => createDmSearch(setView, fetcher), [fetcher]);
  useEffect(() => () => search.dispose(), [search]);
  return { ...view, setQuery: search.set, clear: search.clear };
}
