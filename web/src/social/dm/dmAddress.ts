// The name in a /dm/ address, turned into the peer's user id: memory, the conversation and
// friend lists, a bare id, and only then the server.
export type KnownPeer = { userId: string; username?: string | null };

export type AddressSources = {
  /** Names resolved before in this page session, lower-cased. */
  memory: Map<string, string>;
  conversations: readonly KnownPeer[];
  friends: readonly KnownPeer[];
  /** The server's id for a username; null when it has none. */
  lookup: (username: string) => Promise<string | null>;
};

const HEX_ID = /^[0-9a-f]{16,40}$/i;

export function decodeAddress(raw: string): string {
  if (!raw.includes("%")) return raw;
  try {
    return decodeURIComponent(raw);
  } catch {
    // a malformed escape is used as it stands
    return raw;
  }
}

/** The id the lists or the text itself give at once; null when the server must be asked. */
export function resolveLocally(name: string, s: Omit<AddressSources, "lookup">): string | null {
  const lower = name.toLowerCase();
  const remembered = s.memory.get(lower);
  if (remembered) return remembered;
  for (const list of [s.conversations, s.friends]) {
    const hit = list.find((p) => p.userId === name || (!!p.username && p.username.toLowerCase() === lower));
    if (hit) return hit.userId;
  }
  return HEX_ID.test(name) ? name : null;
}

export async function resolveDmAddress(raw: string, s: AddressSources): Promise<string> {
  const name = decodeAddress(raw);
  const local = resolveLocally(name, s);
  if (local) return local;
  let id: string | null = null;
  try {
    id = await s.lookup(name);
  } catch {
    id = null;
  }
  if (!id) return name;
  s.memory.set(name.toLowerCase(), id);
  return id;
}
