// One list per server of a kind of record (emoji, stickers), loaded on first need, one
// request per server at a time; a failed load keeps the previous list.
import { createStore, type StoreApi } from "zustand/vanilla";
import { apiFetch } from "../../core/api/apiFetch";
import { createLogger } from "../../core/logger";

export type ServerListsState<T> = {
  /** Server id → its list, once loaded. */
  byServer: Record<string, T[]>;
  loading: Record<string, boolean>;
};

/** The list out of an answer `{ success, data }`; null when the answer is not one. */
export function listOf(body: unknown): unknown[] | null {
  const b = body as { success?: unknown; data?: unknown } | null;
  if (!b || b.success === false || !Array.isArray(b.data)) return null;
  return b.data;
}

type Answer = { success?: boolean; data?: unknown; message?: string } | undefined;

export function createServerLists<T extends { id: string }>(opts: {
  what: string;
  url: (serverId: string) => string;
  deleteUrl: (serverId: string, id: string) => string;
  toRecord: (raw: unknown, serverId: string) => T | null;
  onList?: (list: T[]) => void;
}) {
  const log = createLogger(opts.what);
  const store: StoreApi<ServerListsState<T>> = createStore<ServerListsState<T>>()(() => ({ byServer: {}, loading: {} }));
  const running = new Map<string, Promise<void>>();

  const setList = (serverId: string, list: T[]) => {
    store.setState((s) => ({ byServer: { ...s.byServer, [serverId]: list } }));
    opts.onList?.(list);
  };

  const fetchServer = (serverId: string): Promise<void> => {
    const busy = running.get(serverId);
    if (busy) return busy;
    store.setState((s) => ({ loading: { ...s.loading, [serverId]: true } }));
    const job = (async () => {
      try {
        const raw = listOf(await apiFetch<unknown>(opts.url(serverId)));
        if (!raw) throw new Error("unexpected answer");
        setList(serverId, raw.map((x) => opts.toRecord(x, serverId)).filter((x): x is T => x !== null));
      } catch (e) {
        log.error(`Loading the list of server ${serverId} failed:`, e);
      } finally {
        running.delete(serverId);
        store.setState((s) => {
          const { [serverId]: _, ...loading } = s.loading;
          return { loading };
        });
      }
    })();
    running.set(serverId, job);
    return job;
  };

  const fetchMissing = (serverIds: readonly string[]): void => {
    const s = store.getState();
    for (const id of serverIds) if (id && !s.byServer[id] && !s.loading[id]) void fetchServer(id);
  };

  /** Sends a multipart form; the new record joins the server's list. Rejects with the failure. */
  const upload = async (serverId: string, form: FormData): Promise<T> => {
    const body = await apiFetch<Answer>(opts.url(serverId), { method: "POST", body: form });
    const made = body?.success === false ? null : opts.toRecord(body?.data, serverId);
    if (!made) throw new Error(body?.message || "unexpected answer");
    const list = store.getState().byServer[serverId] ?? [];
    setList(serverId, [...list.filter((x) => x.id !== made.id), made]);
    return made;
  };

  const remove = async (serverId: string, id: string): Promise<void> => {
    const body = await apiFetch<Answer>(opts.deleteUrl(serverId, id), { method: "DELETE" });
    if (body?.success === false) throw new Error(body.message || "refused");
    const list = store.getState().byServer[serverId];
    if (list) store.setState((s) => ({ byServer: { ...s.byServer, [serverId]: list.filter((x) => x.id !== id) } }));
  };

  const reset = () => {
    running.clear();
    store.setState({ byServer: {}, loading: {} }, true);
  };

  return { store, fetchServer, fetchMissing, upload, remove, reset };
}
