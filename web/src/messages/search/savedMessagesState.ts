// The user's saved messages: pages of 50 by cursor, newest first, and saving or unsaving
// that shows at once and is taken back when the server refuses it.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { apiFetch } from "../../core/api/apiFetch";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { withQuery } from "../../core/api/paths";
import { createLogger } from "../../core/logger";

const log = createLogger("SavedMessages");

export const SAVED_PAGE_SIZE = 50;

export type SavedMessage = {
  messageId: string;
  /** The channel, or for a direct message the other person's user id. */
  channelId: string;
  /** Absent for a direct message. */
  serverId?: string | null;
  content?: string;
  authorId?: string | null;
  authorName?: string | null;
  authorAvatar?: string | null;
  /** When the server stored it. */
  savedAt?: string;
};

export type SavedMessagesFields = {
  savedMessages: SavedMessage[];
  savedIds: Record<string, true>;
  loading: boolean;
  hasMore: boolean;
  cursor: string | null;
  /** A first page came back this session. */
  loaded: boolean;
};

export type SavedApi = {
  list: (before: string | null) => Promise<unknown>;
  save: (record: SavedMessage) => Promise<unknown>;
  unsave: (messageId: string) => Promise<unknown>;
};

export const restSavedApi: SavedApi = {
  list: (before) => apiFetch(withQuery(API_ENDPOINTS.SAVED_MESSAGES, { limit: SAVED_PAGE_SIZE, before: before ?? undefined })),
  save: (record) => apiFetch(API_ENDPOINTS.SAVED_MESSAGES, { method: "POST", body: record }),
  unsave: (messageId) => apiFetch(API_ENDPOINTS.SAVED_MESSAGE(messageId), { method: "DELETE" }),
};

const initial = (): SavedMessagesFields => ({ savedMessages: [], savedIds: {}, loading: false, hasMore: false, cursor: null, loaded: false });

const obj = (v: unknown): Record<string, unknown> | null => (v && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, unknown>) : null);
const isRecord = (v: unknown): v is SavedMessage => typeof obj(v)?.messageId === "string";

/** One page's records and whether another follows. */
export function readSavedPage(answer: unknown): { items: SavedMessage[]; hasMore: boolean; cursor: string | null } {
  // A plain list is the whole answer: there is nothing to page on with.
  if (Array.isArray(answer)) return { items: answer.filter(isRecord), hasMore: false, cursor: null };
  const a = obj(answer);
  const list = Array.isArray(a?.savedMessages) ? (a.savedMessages as unknown[]) : [];
  const items = list.filter(isRecord);
  const cursor = typeof a?.nextCursor === "string" && a.nextCursor ? a.nextCursor : null;
  const more = typeof a?.hasMore === "boolean" ? a.hasMore : list.length >= SAVED_PAGE_SIZE;
  return { items, hasMore: more && cursor !== null, cursor };
}

const idsOf = (list: readonly SavedMessage[]) => Object.fromEntries(list.map((m) => [m.messageId, true as const]));

function withoutDuplicates(list: readonly SavedMessage[]): SavedMessage[] {
  const seen = new Set<string>();
  return list.filter((m) => !seen.has(m.messageId) && (seen.add(m.messageId), true));
}

export function createSavedMessagesState(api: SavedApi = restSavedApi) {
  const store = createStore<SavedMessagesFields>()(initial);
  let session = 0;
  const get = () => store.getState();

  /** The first page (`reset`), or the next one while more exists. */
  async function fetchSaved(reset = false): Promise<void> {
    const s = get();
    if (s.loading || (!reset && s.loaded && !s.hasMore)) return;
    const mine = session;
    const cursor = reset ? null : s.cursor;
    store.setState({ loading: true });
    try {
      const page = readSavedPage(await api.list(cursor));
      if (mine !== session) return;
      store.setState((now) => {
        const list = withoutDuplicates(reset ? page.items : [...now.savedMessages, ...page.items]);
        // Marks set by a save still on its way stay.
        const pending = Object.keys(now.savedIds).filter((id) => !now.savedMessages.some((m) => m.messageId === id));
        return { savedMessages: list, savedIds: { ...idsOf(list), ...Object.fromEntries(pending.map((id) => [id, true as const])) }, hasMore: page.hasMore, cursor: page.cursor, loaded: true, loading: false };
      });
    } catch (e) {
      if (mine !== session) return;
      log.warn("A page of saved messages failed:", e);
      store.setState({ loading: false });
    }
  }

  /** Saves the message; a message saved already sends nothing. A refusal is rethrown. */
  async function saveMessage(record: SavedMessage): Promise<void> {
    const id = record.messageId;
    if (!id || get().savedIds[id]) return;
    const mine = session;
    store.setState((s) => ({ savedIds: { ...s.savedIds, [id]: true } }));
    let answer: unknown;
    try {
      answer = await api.save(record);
    } catch (e) {
      if (mine === session) {
        store.setState((s) => {
          const { [id]: _gone, ...savedIds } = s.savedIds;
          return { savedIds };
        });
      }
      throw e;
    }
    if (mine !== session) return;
    const a = obj(answer);
    const saved = isRecord(a?.savedMessage) ? a.savedMessage : isRecord(answer) ? answer : { ...record, savedAt: new Date().toISOString() };
    store.setState((s) => ({ savedMessages: [saved, ...s.savedMessages.filter((m) => m.messageId !== id)], savedIds: { ...s.savedIds, [id]: true } }));
  }

  /** Unsaves the message; one not saved sends nothing. A refusal puts it back and is rethrown. */
  async function unsaveMessage(messageId: string): Promise<void> {
    const s = get();
    if (!s.savedIds[messageId]) return;
    const mine = session;
    const index = s.savedMessages.findIndex((m) => m.messageId === messageId);
    const record = index >= 0 ? s.savedMessages[index] : null;
    store.setState((now) => {
      const { [messageId]: _gone, ...savedIds } = now.savedIds;
      return { savedIds, savedMessages: now.savedMessages.filter((m) => m.messageId !== messageId) };
    });
    try {
      await api.unsave(messageId);
    } catch (e) {
      if (mine === session) {
        store.setState((now) => {
          if (now.savedIds[messageId]) return {};
          const list = [...now.savedMessages];
          if (record) list.splice(Math.min(index, list.length), 0, record);
          return { savedIds: { ...now.savedIds, [messageId]: true }, savedMessages: list };
        });
      }
      throw e;
    }
  }

  const isSaved = (messageId: string): boolean => !!get().savedIds[messageId];

  function resetSavedMessages(): void {
    session += 1;
    store.setState(initial());
  }

  return { store, fetchSaved, saveMessage, unsaveMessage, isSaved, resetSavedMessages };
}

export type SavedMessagesState = ReturnType<typeof createSavedMessagesState>;

export const savedMessagesState = createSavedMessagesState();
export const { fetchSaved, saveMessage, unsaveMessage, isSaved, resetSavedMessages } = savedMessagesState;

export function useSavedMessages<T>(selector: (s: SavedMessagesFields) => T): T {
  return useStore(savedMessagesState.store, selector);
}

export const useIsSaved = (messageId: string): boolean => useSavedMessages((s) => !!s.savedIds[messageId]);

/** Where "Jump to message" goes: the channel, or the conversation for a direct message. */
export function savedMessagePath(m: Pick<SavedMessage, "messageId" | "channelId" | "serverId">): string {
  const msg = encodeURIComponent(m.messageId);
  if (!m.serverId) return `/dm/${encodeURIComponent(m.channelId)}?msg=${msg}`;
  return `/servers/${encodeURIComponent(m.serverId)}/channels/${encodeURIComponent(m.channelId)}?msg=${msg}`;
}

export type SavedGroup = "today" | "yesterday" | "week" | "older";

const DAY_MS = 86_400_000;
const localMidnight = (d: Date) => new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();

/** The page's heading for a save time, by local calendar days; an unreadable time is older. */
export function savedGroupOf(savedAt: string | undefined, now: Date = new Date()): SavedGroup {
  const t = savedAt ? Date.parse(savedAt) : NaN;
  if (Number.isNaN(t)) return "older";
  // Rounded: a day across a clock change is 23 or 25 hours long.
  const days = Math.round((localMidnight(now) - localMidnight(new Date(t))) / DAY_MS);
  if (days <= 0) return "today";
  if (days === 1) return "yesterday";
  return days < 7 ? "week" : "older";
}
