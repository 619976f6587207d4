// Who is online and what they do. Interface first; the sources and merge rules are filled
// in by their owner.
import { createStore } from "zustand/vanilla";

export type PresenceSeed = { userId: string; status?: string | null; activity?: unknown; customStatus?: unknown };

export type PresenceEntry = { status: string; activity: unknown; customStatus: unknown; updatedAt: number };

export type PresenceStateFields = { users: Record<string, PresenceEntry> };

export const presenceState = createStore<PresenceStateFields>()(() => ({ users: {} }));

/** Seeds presence from lists (friends, members); only users not known yet are taken. */
export function seedPresence(_entries: readonly PresenceSeed[]): void {}
