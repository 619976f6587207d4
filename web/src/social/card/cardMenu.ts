// Which entries the card's "More options" menu offers, from who is looking at whom.
import type { ModerationRights } from "../../servers";

export type CardMenuContext = {
  self: boolean;
  /** The card was opened in a server. */
  inServer: boolean;
  friend: boolean;
  blocked: boolean;
  hasNote: boolean;
  hasNickname: boolean;
  hasServerAvatar: boolean;
  timedOut: boolean;
  rights: ModerationRights;
  canReport: boolean;
};

export type CardMenuEntry =
  | "addNote" | "editNote"
  | "changeMyNickname" | "changeNickname" | "removeNickname"
  | "friendNickname"
  | "setServerAvatar" | "changeServerAvatar" | "removeServerAvatar"
  | "viewProfile" | "copyId"
  | "removeFriend" | "block" | "unblock"
  | "timeout" | "removeTimeout" | "kick" | "ban" | "report";

export const NO_RIGHTS: ModerationRights = { kick: false, ban: false, editNickname: false, manageRoles: false, timeout: false };

/** The two groups of the menu: ordinary entries, then the dangerous ones. */
export function cardMenuEntries(c: CardMenuContext): { main: CardMenuEntry[]; danger: CardMenuEntry[] } {
  const main: CardMenuEntry[] = [];
  const danger: CardMenuEntry[] = [];
  const rights = c.inServer ? c.rights : NO_RIGHTS;
  if (!c.self) main.push(c.hasNote ? "editNote" : "addNote");
  if (c.inServer && rights.editNickname) {
    main.push(c.self ? "changeMyNickname" : "changeNickname");
    if (c.hasNickname) main.push("removeNickname");
  }
  if (!c.inServer && c.friend && !c.self) main.push("friendNickname");
  if (c.self && c.inServer) {
    main.push(c.hasServerAvatar ? "changeServerAvatar" : "setServerAvatar");
    if (c.hasServerAvatar) main.push("removeServerAvatar");
  }
  main.push("viewProfile", "copyId");
  if (!c.self) {
    if (c.friend) danger.push("removeFriend");
    danger.push(c.blocked ? "unblock" : "block");
  }
  if (rights.timeout) danger.push(c.timedOut ? "removeTimeout" : "timeout");
  if (rights.kick) danger.push("kick");
  if (rights.ban) danger.push("ban");
  if (c.canReport && !c.self) danger.push("report");
  return { main, danger };
}
