// The user's last send per slow-mode channel, kept across restarts, and the countdown it
// gives. The platform enforces slow mode; this only keeps the composer from sending early.
import { useEffect, useState } from "react";
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { persist, type PersistStorage, type StorageValue } from "zustand/middleware";

export const SLOWMODE_KEY = "slowmode-storage";
/** The wait when a refusal does not say how long. */
export const DEFAULT_RETRY_AFTER_S = 5;

type Stamps = Record<string, number>;
export type SlowmodeFields = { lastSendTimestamps: Stamps };

const isStampMap = (v: unknown): v is Record<string, unknown> => !!v && typeof v === "object" && !Array.isArray(v);
const cleanStamps = (v: Record<string, unknown>): Stamps =>
  Object.fromEntries(Object.entries(v).filter((e): e is [string, number] => typeof e[1] === "number" && Number.isFinite(e[1])));

/** The stored text as persisted state: the {state, version} form, or an older bare map of times. */
export function readSlowmodeStorage(text: string | null): StorageValue<SlowmodeFields> | null {
  if (!text) return null;
  let v: unknown;
  try {
    v = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isStampMap(v)) return null;
  const state = v.state;
  if (isStampMap(state)) {
    const stamps = isStampMap(state.lastSendTimestamps) ? cleanStamps(state.lastSendTimestamps) : {};
    return { state: { lastSendTimestamps: stamps }, version: 0 };
  }
  return { state: { lastSendTimestamps: cleanStamps(v) }, version: 0 };
}

// Storage that is full, switched off or holds junk must not break sending.
const storage: PersistStorage<SlowmodeFields> = {
  getItem: (name) => {
    try {
      return readSlowmodeStorage(localStorage.getItem(name));
    } catch {
      return null;
    }
  },
  setItem: (name, value) => {
    try {
      localStorage.setItem(name, JSON.stringify(value));
    } catch {
      // The countdown still runs for this page's life.
    }
  },
  removeItem: (name) => {
    try {
      localStorage.removeItem(name);
    } catch {
      // Nothing to do.
    }
  },
};

export const slowmodeStore = createStore<SlowmodeFields>()(
  persist(() => ({ lastSendTimestamps: {} as Stamps }), { name: SLOWMODE_KEY, version: 0, storage }),
);

/** Milliseconds left before the next send; never below 0. */
export function slowmodeRemainingMs(slowModeSeconds: number, lastSend: number | undefined, now: number): number {
  if (!(slowModeSeconds > 0) || lastSend === undefined) return 0;
  return Math.max(0, slowModeSeconds * 1000 - (now - lastSend));
}

/** The last send that makes the countdown show `retryAfter` seconds (5 without one). */
export function lastSendFromRetryAfter(slowModeSeconds: number, retryAfter: unknown, now: number): number {
  const r = typeof retryAfter === "number" ? retryAfter : typeof retryAfter === "string" && retryAfter.trim() ? Number(retryAfter) : NaN;
  const wait = Number.isFinite(r) ? r : DEFAULT_RETRY_AFTER_S;
  return now - (slowModeSeconds - wait) * 1000;
}

const stamp = (channelId: string, at: number) => slowmodeStore.setState((s) => ({ lastSendTimestamps: { ...s.lastSendTimestamps, [channelId]: at } }));

export const recordSend = (channelId: string, now = Date.now()) => stamp(channelId, now);
export const recordSlowmodeRefusal = (channelId: string, slowModeSeconds: number, retryAfter: unknown, now = Date.now()) =>
  stamp(channelId, lastSendFromRetryAfter(slowModeSeconds, retryAfter, now));

/** Whole seconds left (rounded up), re-evaluated every second while positive; 0 when off. */
export function useSlowmodeRemaining(channelId: string, slowModeSeconds: number, active: boolean): number {
  const last = useStore(slowmodeStore, (s) => (Object.hasOwn(s.lastSendTimestamps, channelId) ? s.lastSendTimestamps[channelId] : undefined));
  const [now, setNow] = useState(() => Date.now());
  const left = active ? slowmodeRemainingMs(slowModeSeconds, last, now) : 0;
  // The stamp just changed: count from the present, not from the last tick.
  useEffect(() => setNow(Date.now()), [last]);
  useEffect(() => {
    if (left <= 0) return;
    const timer = setTimeout(() => setNow(Date.now()), Math.min(1000, left % 1000 || 1000));
    return () => clearTimeout(timer);
  }, [left, now]);
  return Math.ceil(left / 1000);
}
