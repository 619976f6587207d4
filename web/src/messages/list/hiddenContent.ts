// Messages drawn collapsed behind "Show message": from banned or blocked authors, or flagged
// as spam. A revealed message stays revealed while the page lives.
import { useSyncExternalStore } from "react";
import { t } from "@lingui/core/macro";
import { messageHooks } from "../hooks";

export type HiddenReason = "platform-banned" | "server-banned" | "blocked" | "spam";

export type HiddenFacts = {
  isOwn: boolean;
  platformBanned: boolean;
  serverBanned: boolean;
  blocked: boolean;
  spamFlagged: boolean;
  isFriend: boolean;
};

export function hiddenReason(f: HiddenFacts): HiddenReason | null {
  if (f.isOwn) return null;
  if (f.platformBanned) return "platform-banned";
  if (f.serverBanned) return "server-banned";
  if (f.blocked) return "blocked";
  if (f.spamFlagged && !f.isFriend) return "spam";
  return null;
}

export function hiddenText(reason: HiddenReason): string {
  switch (reason) {
    case "platform-banned":
      return t`Hidden — this account was banned from Corvel`;
    case "server-banned":
      return t`Hidden — this account was banned from the server`;
    case "blocked":
      return t`Message from blocked user`;
    case "spam":
      return t`This message may be spam`;
  }
}

const revealed = new Set<string>();

export const isRevealed = (id: string): boolean => revealed.has(id);
export const reveal = (id: string): void => void revealed.add(id);

export type AuthorRelation = { blocked: boolean; friend: boolean };

const subscribeRelations = (onChange: () => void) => messageHooks.subscribeAuthorRelations(onChange);

/** How the user stands to an author, kept up to date as blocks and friendships change. */
export function useAuthorRelation(userId: string | undefined): AuthorRelation {
  // A number, so an unchanged answer is the same snapshot.
  const bits = useSyncExternalStore(subscribeRelations, () => {
    if (!userId) return 0;
    const r = messageHooks.authorRelation(userId);
    return (r.blocked ? 1 : 0) + (r.friend ? 2 : 0);
  });
  return { blocked: (bits & 1) !== 0, friend: (bits & 2) !== 0 };
}
