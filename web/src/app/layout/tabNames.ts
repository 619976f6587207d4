// Names and pictures of tabs and picker entries: servers from the server list, people
// from the friend list, then the conversations, then one profile fetch per user.
import { useEffect, useSyncExternalStore } from "react";
import { layoutHooks, type LayoutUser } from "./layoutHooks";

export function userName(u: LayoutUser | null | undefined): string | null {
  return u?.displayName || u?.username || null;
}

/**
 * A conversation's address holds the user's id or, from the sidebar and the friends lists,
 * their username (any case), so both name the same known person.
 */
export function knownUser(idOrName: string): LayoutUser | null {
  const name = idOrName.toLowerCase();
  const named = (u: LayoutUser | null | undefined) => !!u?.username && u.username.toLowerCase() === name;
  const friends = layoutHooks.getFriends();
  const conversations = layoutHooks.getConversations();
  return (
    friends.find((f) => f.id === idOrName) ??
    conversations.find((c) => c.userId === idOrName)?.user ??
    fetched.get(idOrName) ??
    friends.find(named) ??
    conversations.find((c) => named(c.user))?.user ??
    null
  );
}

const fetched = new Map<string, LayoutUser>();
const asked = new Set<string>();
const listeners = new Set<() => void>();
let version = 0;

function fetchOnce(userId: string): void {
  if (asked.has(userId)) return;
  asked.add(userId);
  layoutHooks
    .fetchProfile(userId)
    .then((u) => {
      if (!u) return;
      fetched.set(userId, u);
      version++;
      for (const l of listeners) l();
    })
    .catch(() => asked.delete(userId));
}

function subscribe(fn: () => void): () => void {
  listeners.add(fn);
  const a = layoutHooks.subscribeSocial(fn);
  const b = layoutHooks.subscribeServers(fn);
  return () => {
    listeners.delete(fn);
    a();
    b();
  };
}

/** Re-renders on changes of servers, friends, conversations and fetched profiles. */
export function useNameSources(): number {
  const stamp = useSyncExternalStore(subscribe, () => version + layoutStamp());
  return stamp;
}

// Lists are replaced on change, so their identities make a cheap change mark.
let lastLists: unknown[] = [];
let listStamp = 0;
function layoutStamp(): number {
  const now = [layoutHooks.getServers(), layoutHooks.getFriends(), layoutHooks.getConversations(), layoutHooks.serversLoaded()];
  if (now.some((v, i) => v !== lastLists[i])) {
    lastLists = now;
    listStamp += 1000;
  }
  return listStamp;
}

/** The user shown for a conversation tab; fetches the profile when nothing local knows the user. */
export function useTabUser(userId: string | null): LayoutUser | null {
  useNameSources();
  const user = userId ? knownUser(userId) : null;
  useEffect(() => {
    if (userId && !user) fetchOnce(userId);
  }, [userId, user]);
  return user;
}
