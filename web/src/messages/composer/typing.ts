// Typing indicators both ways: the box's start and stop events (one start per 3 s, a stop
// 5 s after the last change), and who else is typing per conversation (8 s without a new
// start drops an entry).
import { t } from "@lingui/core/macro";
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { socketService } from "../../core/gateway/socketService";
import { authState } from "../../core/session/authState";
import { getServerState } from "../../servers";

export const TYPING_START_INTERVAL_MS = 3000;
export const TYPING_STOP_DELAY_MS = 5000;
export const TYPING_EXPIRY_MS = 8000;

// --- Sending ---

export type TypingSender = {
  /** A change of the box's text. */
  change: (text: string) => void;
  /** Sends the stop at once when a start went out (emptying, sending, leaving). */
  stop: () => void;
};

export function createTypingSender(start: () => void, stop: () => void, now: () => number = Date.now): TypingSender {
  let lastStart: number | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const stopNow = () => {
    if (timer) clearTimeout(timer);
    timer = null;
    if (lastStart === null) return;
    lastStart = null;
    stop();
  };
  return {
    change(text) {
      if (!text) return stopNow();
      if (lastStart === null || now() - lastStart >= TYPING_START_INTERVAL_MS) {
        lastStart = now();
        start();
      }
      if (timer) clearTimeout(timer);
      timer = setTimeout(stopNow, TYPING_STOP_DELAY_MS);
    },
    stop: stopNow,
  };
}

export type TypingTarget = { serverId: string | null; channelId: string | null; threadPostId?: string | null; peerId?: string | null };

/** The name others see: the member nickname in a server, else the account name. */
export function typingDisplayName(serverId: string | null): string {
  const user = authState.getState().user;
  const nick = serverId ? getServerState().myMemberData[serverId]?.nickname : undefined;
  return nick || user?.name || user?.username || "";
}

export function emitTypingStart(target: TypingTarget): void {
  const displayName = typingDisplayName(target.serverId);
  if (target.peerId && !target.channelId) socketService.emit("startDMTyping", { recipientId: target.peerId, displayName });
  else if (target.channelId)
    socketService.emit("startTyping", { channelId: target.channelId, threadPostId: target.threadPostId ?? null, serverId: target.serverId, displayName });
}

export function emitTypingStop(target: TypingTarget): void {
  if (target.peerId && !target.channelId) socketService.emit("stopDMTyping", { recipientId: target.peerId });
  else if (target.channelId) socketService.emit("stopTyping", { channelId: target.channelId, threadPostId: target.threadPostId ?? null, serverId: target.serverId });
}

// --- Showing ---

export type TypingEntry = { userId: string; userName: string; displayName: string; userAvatar: string | null; timestamp: number };

type TypingFields = { byKey: Record<string, TypingEntry[]> };
export const typingState = createStore<TypingFields>()(() => ({ byKey: {} }));

// Times live outside the store: a refresh alone tells no listener.
const lastSeen = new Map<string, number>();
const seenKey = (key: string, userId: string) => `${key}\u0000${userId}`;

export function typingKey(channelId: string, threadPostId?: string | null): string {
  return threadPostId ? `${channelId}:${threadPostId}` : channelId;
}

const str = (v: unknown) => (typeof v === "string" ? v : "");

function put(key: string, entry: TypingEntry): void {
  lastSeen.set(seenKey(key, entry.userId), entry.timestamp);
  const list = typingState.getState().byKey[key] ?? [];
  const old = list.find((e) => e.userId === entry.userId);
  if (old && old.userName === entry.userName && old.userAvatar === entry.userAvatar) return;
  const next = old ? list.map((e) => (e.userId === entry.userId ? entry : e)) : [...list, entry];
  typingState.setState({ byKey: { ...typingState.getState().byKey, [key]: next } });
}

function remove(key: string, userId: string): void {
  lastSeen.delete(seenKey(key, userId));
  const list = typingState.getState().byKey[key];
  if (!list?.some((e) => e.userId === userId)) return;
  const byKey = { ...typingState.getState().byKey };
  const next = list.filter((e) => e.userId !== userId);
  if (next.length) byKey[key] = next;
  else delete byKey[key];
  typingState.setState({ byKey });
}

function started(key: string, p: Record<string, unknown>): void {
  const userId = str(p.userId);
  if (!userId || userId === authState.getState().user?.id) return;
  const displayName = str(p.displayName);
  const now = Date.now();
  put(key, { userId, userName: displayName || str(p.userName), displayName, userAvatar: str(p.userAvatar) || null, timestamp: now });
  setTimeout(() => {
    const at = lastSeen.get(seenKey(key, userId));
    if (at !== undefined && Date.now() - at >= TYPING_EXPIRY_MS) remove(key, userId);
  }, TYPING_EXPIRY_MS);
}

const obj = (v: unknown) => (v && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, unknown>) : null);

export function processTypingStart(payload: unknown): void {
  const p = obj(payload);
  const channelId = str(p?.channelId);
  if (p && channelId) started(typingKey(channelId, str(p.threadPostId)), p);
}

export function processTypingStop(payload: unknown): void {
  const p = obj(payload);
  const channelId = str(p?.channelId);
  if (p && channelId) remove(typingKey(channelId, str(p.threadPostId)), str(p.userId));
}

export function processDmTypingStart(payload: unknown): void {
  const p = obj(payload);
  const userId = str(p?.userId);
  if (p && userId) started(userId, p);
}

export function processDmTypingStop(payload: unknown): void {
  const userId = str(obj(payload)?.userId);
  if (userId) remove(userId, userId);
}

const NONE: TypingEntry[] = [];

export function useTypingUsers(key: string | null | undefined): TypingEntry[] {
  return useStore(typingState, (s) => (key ? (s.byKey[key] ?? NONE) : NONE));
}

/** The indicator's words for the people typing, by display name. */
export function typingText(names: readonly string[]): string {
  const [a, b, c] = names;
  if (names.length === 0) return "";
  if (names.length === 1) return t`${a} is typing`;
  if (names.length === 2) return t`${a} and ${b} are typing`;
  if (names.length === 3) return t`${a}, ${b}, and ${c} are typing`;
  const count = names.length;
  return t`${count} people` + t` are typing`;
}

export function resetTyping(): void {
  lastSeen.clear();
  typingState.setState({ byKey: {} });
}
