// Patches for messages that are not loaded yet (an embeds update may beat its message):
// held per id for 60 s, a second patch merging into the first and restarting the clock,
// at most 200 ids, and applied when the message arrives.
import type { Message } from "./types";

export const HOLD_MS = 60_000;
export const MAX_HELD = 200;

type Held = { patch: Partial<Message>; timer: ReturnType<typeof setTimeout> };

// Insertion order is age order: a merge re-inserts the id.
const held = new Map<string, Held>();

export const PendingMessageUpdates = {
  hold(id: string, patch: Partial<Message>): void {
    if (!id) return;
    const before = held.get(id);
    if (before) {
      clearTimeout(before.timer);
      held.delete(id);
    } else if (held.size >= MAX_HELD) {
      const [oldest, entry] = held.entries().next().value as [string, Held];
      clearTimeout(entry.timer);
      held.delete(oldest);
    }
    const timer = setTimeout(() => held.delete(id), HOLD_MS);
    held.set(id, { patch: { ...before?.patch, ...patch }, timer });
  },

  /** The message with its held patch applied; the patch is released. */
  apply(m: Message): Message {
    const entry = held.get(m.id);
    if (!entry) return m;
    clearTimeout(entry.timer);
    held.delete(m.id);
    return { ...m, ...entry.patch };
  },

  has: (id: string): boolean => held.has(id),
  size: (): number => held.size,

  clear(): void {
    for (const { timer } of held.values()) clearTimeout(timer);
    held.clear();
  },
};
