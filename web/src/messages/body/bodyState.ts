// Per-device and per-page state of message bodies: embeds the user hid on this device, and
// the age-restricted messages revealed during this page's life (every view follows them).
import { useSyncExternalStore } from "react";

export const SUPPRESSED_EMBEDS_KEY = "corvel-suppressed-embeds";

function readSuppressed(): Set<string> {
  try {
    const v: unknown = JSON.parse(localStorage.getItem(SUPPRESSED_EMBEDS_KEY) ?? "[]");
    return new Set(Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : []);
  } catch {
    return new Set();
  }
}

let suppressed: Set<string> | null = null;
const revealed = new Set<string>();
const listeners = new Set<() => void>();
let version = 0;
const changed = () => {
  version += 1;
  for (const l of listeners) l();
};
const subscribe = (l: () => void) => {
  listeners.add(l);
  return () => void listeners.delete(l);
};

export function areEmbedsSuppressed(messageId: string): boolean {
  suppressed ??= readSuppressed();
  return suppressed.has(messageId);
}

/** "Suppress Embeds" / "Show Embeds": flips the message on this device. */
export function toggleSuppressedEmbeds(messageId: string): boolean {
  const next = new Set(suppressed ?? readSuppressed());
  if (next.has(messageId)) next.delete(messageId);
  else next.add(messageId);
  suppressed = next;
  try {
    localStorage.setItem(SUPPRESSED_EMBEDS_KEY, JSON.stringify([...next]));
  } catch {
    // Storage full or blocked: the choice holds for this page.
  }
  changed();
  return next.has(messageId);
}

/** Embeds show unless the message's flag bit 0 is set or the user hid them here. */
export function embedsShown(message: { id: string; flags?: number }): boolean {
  return ((message.flags ?? 0) & 1) === 0 && !areEmbedsSuppressed(message.id);
}

export const isNsfwRevealed = (messageId: string) => revealed.has(messageId);

export function revealNsfw(messageId: string): void {
  if (revealed.has(messageId)) return;
  revealed.add(messageId);
  changed();
}

/** Re-renders the caller whenever either list changes. */
export function useBodyStateVersion(): number {
  return useSyncExternalStore(subscribe, () => version);
}

/** Tests only. */
export function resetBodyState(): void {
  suppressed = null;
  revealed.clear();
  changed();
}
