// When the friends view's people search runs: 350 ms after typing stops, with at least two
// characters and a text other than the last search; a submit runs it at once.
export const FRIEND_SEARCH_DELAY_MS = 350;
export const FRIEND_SEARCH_MIN = 2;

export function createFriendSearch(run: (query: string) => void) {
  let last: string | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const stop = () => {
    if (timer) clearTimeout(timer);
    timer = null;
  };
  const go = (q: string) => {
    stop();
    last = q;
    run(q);
  };
  return {
    typed(raw: string) {
      stop();
      const q = raw.trim();
      if (q.length < FRIEND_SEARCH_MIN || q === last) return;
      timer = setTimeout(() => go(q), FRIEND_SEARCH_DELAY_MS);
    },
    submit(raw: string) {
      const q = raw.trim();
      if (q) go(q);
    },
    dispose: stop,
  };
}

type Person = { userId?: unknown; id?: unknown };

export const personId = (u: Person): string => (typeof u.userId === "string" ? u.userId : typeof u.id === "string" ? u.id : "");

/** Search results without the signed-in user and the people who are friends already. */
export function withoutSelfAndFriends<T extends Person>(users: readonly T[], selfId: string | null, friendIds: ReadonlySet<string>): T[] {
  return users.filter((u) => {
    const id = personId(u);
    return id && id !== selfId && !friendIds.has(id);
  });
}
