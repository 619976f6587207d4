// Users named in mentions but not known to the view: each id is asked for once while the
// page lives, and every chip showing it follows the one answer.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { getUsersByIds } from "../../core/session/authFetch";

export type LookedUpUser = { username?: string; name?: string } | null;
type LookupFields = { users: Record<string, LookedUpUser | undefined> };

export const userLookupStore = /* @__PURE__ */ createStore<LookupFields>()(() => ({ users: {} }));
const asked = /* @__PURE__ */ new Set<string>();
let queued: string[] = [];

function flush(): void {
  const ids = queued;
  queued = [];
  void getUsersByIds(ids)
    .catch(() => new Map())
    .then((found) => {
      const users = { ...userLookupStore.getState().users };
      for (const id of ids) {
        const u = found.get(id) as { username?: string; name?: string } | undefined;
        users[id] = u ? { username: u.username, name: u.name } : null;
      }
      userLookupStore.setState({ users });
    });
}

/** Starts the lookup of `id` unless it was asked for before. */
export function requestUser(id: string): void {
  if (asked.has(id)) return;
  asked.add(id);
  // Chips of one render ask together.
  if (queued.push(id) === 1) queueMicrotask(flush);
}

/** undefined while looking up, null when nobody was found. */
export function useLookedUpUser(id: string): LookedUpUser | undefined {
  return useStore(userLookupStore, (s) => s.users[id]);
}
