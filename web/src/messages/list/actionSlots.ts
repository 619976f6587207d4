// Message actions whose screens belong to later areas: the emoji picker, forum threads, the
// channel view's forward and report dialogs and the profile card. The main page's wiring
// fills them; an empty slot keeps its entry out of the bar and the menu.
import type { Message } from "../store/types";

/** A point, and the box of the element it was taken from when there is one. */
export type CardPosition = { x: number; y: number; rect?: { left: number; top: number; width: number; height: number } | null };

export type MessageActionSlots = {
  /** Opens the emoji picker to react to the message. */
  openReactionPicker: ((messageId: string) => void) | null;
  /** Whether threads can be made from messages at all (forum posts exist). */
  canCreateThreads: () => boolean;
  /** Makes a forum post from a message; resolves to its id. */
  createThreadPost: ((input: { serverId: string; channelId: string; messageId: string; title: string }) => Promise<{ postId: string }>) | null;
  /** The channel view's "Forward message" dialog. */
  openForwardDialog: ((message: Message) => void) | null;
  /** The channel view's report dialog. */
  openReportDialog: ((message: Message) => void) | null;
  /** Shows a user's profile card at a point, in a server's context. */
  showProfileCard: ((userId: string, position: CardPosition, serverId: string | null) => void) | null;
};

export const messageActionSlots: MessageActionSlots = {
  openReactionPicker: null,
  canCreateThreads: () => false,
  createThreadPost: null,
  openForwardDialog: null,
  openReportDialog: null,
  showProfileCard: null,
};

export function setMessageActionSlots(slots: Partial<MessageActionSlots>): void {
  Object.assign(messageActionSlots, slots);
}
