// The pinned messages of each channel. Pins and unpins show at once and are taken back when
// the server refuses them; other people's pins arrive as realtime updates.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { apiFetch } from "../../core/api/apiFetch";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { withQuery } from "../../core/api/paths";
import { createLogger } from "../../core/logger";
import { authState } from "../../core/session/authState";
import { own } from "./messageState";
import type { Message } from "./types";

const log = createLogger("Pins");

export type PinRecord = {
  messageId?: string;
  id?: string;
  pinnedAt?: string;
  pinnedBy?: string | null;
  message?: Message;
};

export type ChannelPins = {
  pins: PinRecord[];
  pinnedMessageIds: Set<string>;
  loading: boolean;
  hasMore: boolean;
  /** A list came from the server at least once. */
  loaded: boolean;
  /** Before the first list: what this user's own pins and unpins did, by message id. */
  marks: Record<string, boolean>;
};

export type PinStoreFields = { channels: Record<string, ChannelPins> };

export type PinsUpdate = {
  channelId?: string;
  messageId?: string;
  isPinned?: boolean;
  pinnedBy?: string | { id?: string } | null;
  pinnedAt?: string;
  message?: Message | null;
};

/** The requests the store makes; tests give their own. */
export type PinApi = {
  list: (channelId: string) => Promise<unknown>;
  pin: (channelId: string, messageId: string, serverId: string | null) => Promise<unknown>;
  unpin: (channelId: string, messageId: string, serverId: string | null) => Promise<unknown>;
};

const pinUrl = (channelId: string, messageId: string, serverId: string | null) =>
  withQuery(API_ENDPOINTS.CHANNEL_PIN(channelId, messageId), { serverId: serverId || undefined });

export const restPinApi: PinApi = {
  list: (channelId) => apiFetch(API_ENDPOINTS.CHANNEL_PINS(channelId)),
  pin: (channelId, messageId, serverId) => apiFetch(pinUrl(channelId, messageId, serverId), { method: "PUT" }),
  unpin: (channelId, messageId, serverId) => apiFetch(pinUrl(channelId, messageId, serverId), { method: "DELETE" }),
};

export const pinIdOf = (p: PinRecord): string | null => p.messageId ?? p.id ?? p.message?.id ?? null;

const emptyChannel = (): ChannelPins => ({ pins: [], pinnedMessageIds: new Set(), loading: false, hasMore: false, loaded: false, marks: {} });

const obj = (v: unknown): Record<string, unknown> | null => (v && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, unknown>) : null);

function readPins(answer: unknown): { pins: PinRecord[]; hasMore: boolean } {
  const a = obj(answer);
  const list = Array.isArray(answer) ? answer : Array.isArray(a?.pins) ? (a.pins as unknown[]) : [];
  const pins = list.filter((p): p is PinRecord => !!obj(p) && pinIdOf(p as PinRecord) !== null);
  return { pins, hasMore: a?.hasMore === true };
}

const userIdOf = (by: PinsUpdate["pinnedBy"]): string | null => (typeof by === "string" ? by : (by?.id ?? null));

export function createPinStore(api: PinApi = restPinApi) {
  const store = createStore<PinStoreFields>()(() => ({ channels: {} }));
  // Answers of a previous session are dropped.
  let session = 0;

  const channel = (channelId: string) => own(store.getState().channels, channelId);
  const write = (channelId: string, fn: (c: ChannelPins) => ChannelPins | null) =>
    store.setState((s) => {
      const next = fn(own(s.channels, channelId) ?? emptyChannel());
      return next ? { channels: { ...s.channels, [channelId]: next } } : {};
    });
  const withIds = (c: ChannelPins, pins: PinRecord[]): ChannelPins => ({
    ...c,
    pins,
    pinnedMessageIds: new Set(pins.map(pinIdOf).filter((x): x is string => !!x)),
  });
  const withoutId = (c: ChannelPins, messageId: string): ChannelPins => withIds(c, c.pins.filter((p) => pinIdOf(p) !== messageId));
  const inFront = (c: ChannelPins, record: PinRecord): ChannelPins => {
    const id = pinIdOf(record);
    return withIds(c, [record, ...c.pins.filter((p) => pinIdOf(p) !== id)]);
  };
  const marked = (c: ChannelPins, messageId: string, mark: boolean | undefined): ChannelPins => {
    const { [messageId]: _old, ...marks } = c.marks;
    return { ...c, marks: mark === undefined ? marks : { ...marks, [messageId]: mark } };
  };

  // A forced fetch asked for while one runs: that answer may predate the change, so ask again after it.
  const again = new Set<string>();

  async function fetchPins(channelId: string, force = false): Promise<void> {
    const c = channel(channelId);
    if (!channelId) return;
    if (c?.loading) {
      if (force) again.add(channelId);
      return;
    }
    if (c?.loaded && !force) return;
    const mine = session;
    write(channelId, (x) => ({ ...x, loading: true }));
    try {
      const { pins, hasMore } = readPins(await api.list(channelId));
      // A channel cleared meanwhile stays cleared.
      if (mine !== session || !channel(channelId)) return;
      write(channelId, (x) => ({ ...withIds(x, pins), hasMore, loaded: true, loading: false, marks: {} }));
    } catch (e) {
      if (mine !== session || !channel(channelId)) return;
      log.warn(`Pins of ${channelId} failed:`, e);
      write(channelId, (x) => ({ ...x, loading: false }));
    }
    if (again.delete(channelId) && channel(channelId)) await fetchPins(channelId, true);
  }

  async function pinMessage(channelId: string, message: string | Message, serverId: string | null): Promise<void> {
    const messageId = typeof message === "string" ? message : message.id;
    const had = channel(channelId)?.pins.find((p) => pinIdOf(p) === messageId);
    const mark = channel(channelId)?.marks[messageId];
    const provisional: PinRecord = { messageId, id: messageId, pinnedAt: new Date().toISOString(), ...(typeof message === "string" ? {} : { message }) };
    write(channelId, (c) => marked(inFront(c, provisional), messageId, true));
    try {
      await api.pin(channelId, messageId, serverId);
    } catch (e) {
      // Only what this call added goes; a realtime update may have changed the rest meanwhile.
      write(channelId, (c) => {
        if (!c.pins.includes(provisional)) return null;
        const rest = marked(withoutId(c, messageId), messageId, mark);
        return had ? inFront(rest, had) : rest;
      });
      throw e;
    }
    await fetchPins(channelId, true);
  }

  async function unpinMessage(channelId: string, messageId: string, serverId: string | null): Promise<void> {
    const before = channel(channelId);
    const index = before?.pins.findIndex((p) => pinIdOf(p) === messageId) ?? -1;
    const removed = index >= 0 ? before!.pins[index] : null;
    const mark = before?.marks[messageId];
    write(channelId, (c) => marked(withoutId(c, messageId), messageId, false));
    try {
      await api.unpin(channelId, messageId, serverId);
    } catch (e) {
      write(channelId, (c) => {
        if (c.pinnedMessageIds.has(messageId)) return null;
        const back = marked(c, messageId, mark);
        if (!removed) return back;
        const pins = [...c.pins];
        pins.splice(Math.min(index, pins.length), 0, removed);
        return withIds(back, pins);
      });
      throw e;
    }
  }

  function handleSocketUpdate(event: unknown): void {
    const e = obj(event) as PinsUpdate | null;
    const channelId = typeof e?.channelId === "string" ? e.channelId : null;
    const messageId = typeof e?.messageId === "string" ? e.messageId : (e?.message?.id ?? null);
    if (!e || !channelId || !messageId) return;
    // The user's own change is in the list already.
    const by = userIdOf(e.pinnedBy);
    if (by && by === authState.getState().user?.id) return;
    if (!channel(channelId)?.loaded) return;
    if (e.isPinned === true) {
      const record: PinRecord = { messageId, id: messageId, pinnedAt: e.pinnedAt ?? new Date().toISOString(), pinnedBy: by, ...(e.message ? { message: e.message } : {}) };
      write(channelId, (c) => inFront(c, record));
    } else if (e.isPinned === false) {
      write(channelId, (c) => withoutId(c, messageId));
    }
    // An update that says neither only makes the list be asked for again.
    void fetchPins(channelId, true);
  }

  function removeDeletedPins(channelId: string, messageIds: readonly string[]): void {
    const c = channel(channelId);
    if (!c || !messageIds.some((id) => c.pinnedMessageIds.has(id))) return;
    const gone = new Set(messageIds);
    write(channelId, (x) => withIds(x, x.pins.filter((p) => !gone.has(pinIdOf(p) ?? ""))));
  }

  const isMessagePinned = (channelId: string, messageId: string): boolean => !!channel(channelId)?.pinnedMessageIds.has(messageId);

  function clearChannel(channelId: string): void {
    if (!channel(channelId)) return;
    store.setState((s) => {
      const { [channelId]: _gone, ...channels } = s.channels;
      return { channels };
    });
  }

  function resetPins(): void {
    session += 1;
    again.clear();
    store.setState({ channels: {} });
  }

  return { store, fetchPins, pinMessage, unpinMessage, handleSocketUpdate, removeDeletedPins, isMessagePinned, clearChannel, resetPins };
}

export type PinStore = ReturnType<typeof createPinStore>;

export const pinStore = createPinStore();

export function useChannelPins(channelId: string | null | undefined): ChannelPins | undefined {
  return useStore(pinStore.store, (s) => (channelId ? own(s.channels, channelId) : undefined));
}

/**
 * Whether a row is pinned: the store's answer once it knows the channel, else the flag the
 * message came with.
 */
export function usePinnedMark(channelId: string | null | undefined, message: Message): boolean {
  const known = useStore(pinStore.store, (s) => storeMark(channelId ? own(s.channels, channelId) : undefined, message.id));
  return known ?? messagePinnedFlag(message);
}

function storeMark(c: ChannelPins | undefined, messageId: string): boolean | null {
  if (!c) return null;
  if (c.loaded) return c.pinnedMessageIds.has(messageId);
  return Object.hasOwn(c.marks, messageId) ? c.marks[messageId] : null;
}

export const messagePinnedFlag = (m: Message): boolean => {
  const f = m as { isPinned?: boolean; pinned?: boolean };
  return f.isPinned === true || f.pinned === true;
};

/** The same answer outside React (menu labels). */
export function isPinnedNow(channelId: string | null | undefined, message: Message): boolean {
  const c = channelId ? own(pinStore.store.getState().channels, channelId) : undefined;
  return storeMark(c, message.id) ?? messagePinnedFlag(message);
}
