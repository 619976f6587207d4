// Steps of message processing whose stores belong to later areas: forum thread state, the
// conversation list's preview, the user profile cache, the pin list and the friend store's
// blocks and friendships. The main page's wiring fills them; until then they do nothing.
import type { Message } from "./store/types";

export type MessageHooks = {
  /** A realtime event about a message of a forum thread post. */
  threadEvent: (event: string, payload: Record<string, unknown>) => void;
  /** The conversation list's last-message preview for a direct conversation. */
  updateConversationPreview: (peerId: string, message: Message) => void;
  /** A cached profile's name and picture. */
  lookupProfile: (userId: string) => { name?: string | null; avatarUrl?: string | null } | null;
  /** Messages removed from a channel leave its pin list too. */
  removePins: (channelId: string, messageIds: readonly string[]) => void;
  /** A direct send the peer refused because they blocked the sender. */
  blockedByReceiver: (peerId: string) => void;
  /** Whether the user blocked this author, and whether they are friends. */
  authorRelation: (userId: string) => { blocked: boolean; friend: boolean };
  /** Calls back when blocks or friendships change; returns the unsubscribe. */
  subscribeAuthorRelations: (onChange: () => void) => () => void;
  /** Friendships are needed to show a message (one flagged as spam): loads them once per account. */
  needFriends: () => void;
};

const none = () => {};

export const messageHooks: MessageHooks = {
  threadEvent: none,
  updateConversationPreview: none,
  lookupProfile: () => null,
  removePins: none,
  blockedByReceiver: none,
  authorRelation: () => ({ blocked: false, friend: false }),
  subscribeAuthorRelations: () => none,
  needFriends: none,
};

export function setMessageHooks(hooks: Partial<MessageHooks>): void {
  Object.assign(messageHooks, hooks);
}
