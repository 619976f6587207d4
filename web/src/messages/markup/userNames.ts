import { authState } from "../../core/session/authState";
import { messageHooks } from "../hooks";
import type { MessageMention } from "../store/types";

/** A user's name from the message's mentions, else from the profile and user caches; null when none knows it. */
export function knownUserName(id: string, mentions?: readonly MessageMention[]): string | null {
  const m = mentions?.find((x) => x.id === id);
  if (m?.username || m?.name) return (m.username || m.name)!;
  const profile = messageHooks.lookupProfile(id);
  if (profile?.name) return profile.name;
  const cached = authState.getState().userCache.get(id) as { username?: unknown; name?: unknown } | undefined;
  if (typeof cached?.username === "string" && cached.username) return cached.username;
  if (typeof cached?.name === "string" && cached.name) return cached.name;
  return null;
}
