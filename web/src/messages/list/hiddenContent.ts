// Messages drawn collapsed behind "Show message": from banned or blocked authors, or flagged
// as spam. A revealed message stays revealed while the page lives.
import { t } from "@lingui/core/macro";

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
