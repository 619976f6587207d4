// A message's reactions as the row draws them: the map from the message (an object or its
// JSON text) or else the batch-fetched one, and the hover text with who reacted.
import type { ReactionEntry, ReactionMap } from "../store/types";

export type ReactionView = { key: string; count: number; users: ReactionEntry[]; mine: boolean };

const CUSTOM = /^<a?:([A-Za-z0-9_]+):([A-Za-z0-9]+)>$/;

/** `<:name:id>` → its name and id; null for a plain emoji. */
export function customEmojiOf(key: string): { name: string; id: string } | null {
  const m = CUSTOM.exec(key);
  return m ? { name: m[1]!, id: m[2]! } : null;
}

/** How an emoji reads inside a sentence: ":name:" for a custom one. */
export const emojiLabel = (key: string): string => {
  const c = customEmojiOf(key);
  return c ? `:${c.name}:` : key;
};

/** The message's own map when it carries one (the text form is parsed); null otherwise. */
export function ownReactionMap(raw: unknown): ReactionMap | null {
  let v = raw;
  if (typeof v === "string") {
    try {
      v = JSON.parse(v);
    } catch {
      return null;
    }
  }
  return v && typeof v === "object" && !Array.isArray(v) ? (v as ReactionMap) : null;
}

export function reactionViews(map: ReactionMap | null | undefined, currentUserId: string | null): ReactionView[] {
  if (!map) return [];
  const out: ReactionView[] = [];
  for (const [key, list] of Object.entries(map)) {
    if (!Array.isArray(list)) continue;
    const users = list
      .map((e) => (typeof e === "string" ? { userId: e } : e))
      .filter((e): e is ReactionEntry => !!e && typeof e.userId === "string");
    if (users.length === 0) continue;
    out.push({ key, count: users.length, users, mine: !!currentUserId && users.some((u) => u.userId === currentUserId) });
  }
  return out;
}

/**
 * The hover text: emoji, " · ", count and names. Others read as their given name unless it
 * is "Unknown", else a name the batch data knows, else "User"; the user reads "You", or their
 * name marked "(You)" when the entry carries one.
 */
export function reactionTooltip(
  view: ReactionView,
  currentUserId: string | null,
  labels: { you: string; youMark: string; user: string },
  batchName?: (userId: string) => string | null | undefined,
): string {
  const names = view.users.map((u) => {
    const given = u.userName && u.userName !== "Unknown" ? u.userName : null;
    if (u.userId === currentUserId) return given ? `${given} ${labels.youMark}` : labels.you;
    return given ?? batchName?.(u.userId) ?? labels.user;
  });
  return `${emojiLabel(view.key)} · ${view.count} ${names.join(", ")}`;
}
