// The message store: one buffer per conversation (channel id, or the peer's user id for a
// direct conversation). Views select a single buffer, and every mutation replaces only that
// buffer's object, so a change re-renders no other conversation.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import type { ChannelBuffer, Message, ScrollPosition, ViewingEntry } from "./types";

/**
 * A buffer or viewer by key, own entries only: keys come from routes, the chat overlay page and
 * server events, and "constructor" or "__proto__" must not find Object's built-ins.
 */
export const own = <T>(map: Record<string, T>, key: string): T | undefined => (Object.hasOwn(map, key) ? map[key] : undefined);

export type MessageStateFields = {
  channels: Record<string, ChannelBuffer>;
  activeChannelId: string | null;
  isDMContext: boolean;
  viewing: Record<string, ViewingEntry>;
  scrollPositions: Record<string, ScrollPosition>;
  replyingTo: Message | null;
  replyMessages: Record<string, Message>;
  pendingReplyFetches: Set<string>;
  /** Oldest first; capped. */
  goneReplyParents: string[];
  _ackTimers: Record<string, ReturnType<typeof setTimeout>>;
  _lastAckedDm: Record<string, { messageId: string; time: number }>;
  _pendingFetches: Partial<Record<string, Promise<unknown>>>;
  _abortControllers: Record<string, AbortController>;
};

export function initialMessageFields(): MessageStateFields {
  return {
    channels: {},
    activeChannelId: null,
    isDMContext: false,
    viewing: {},
    scrollPositions: {},
    replyingTo: null,
    replyMessages: {},
    pendingReplyFetches: new Set(),
    goneReplyParents: [],
    _ackTimers: {},
    _lastAckedDm: {},
    _pendingFetches: {},
    _abortControllers: {},
  };
}

export const messageState = createStore<MessageStateFields>()(() => initialMessageFields());

export const getMessageState = () => messageState.getState();
export const setMessageState = (patch: Partial<MessageStateFields>) => messageState.setState(patch);

export function useMessageState<T>(selector: (s: MessageStateFields) => T): T {
  return useStore(messageState, selector);
}

/** One conversation's buffer; re-renders only when that buffer changes. */
export function useChannelBuffer(key: string | null | undefined): ChannelBuffer | undefined {
  return useStore(messageState, (s) => (key ? own(s.channels, key) : undefined));
}
