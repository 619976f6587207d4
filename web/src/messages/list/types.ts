// The rows of a conversation's list: sentinels, day separators, the unread divider and
// groups of consecutive messages by one author.
import type { Message } from "../store/types";

export type MessageGroupData = {
  /** `group-` and the first message's id. */
  key: string;
  senderId: string;
  senderName: string;
  senderUsername: string | null;
  senderAvatar: string | null;
  senderIsBot: boolean;
  senderServerTag: string | null;
  senderServerTagColor: string | null;
  senderServerTagEmoji: string | null;
  senderPrimaryTag: unknown;
  senderAvatarDecoration: string | null;
  senderAvatarDecorationUrl: string | null;
  hasLargeGap: boolean;
  messages: Message[];
};

export type ListItem =
  | { type: "load-more"; key: "load-more" }
  | { type: "date"; key: string; date: string }
  | { type: "group"; key: string; group: MessageGroupData }
  | { type: "unread-divider"; key: "unread-divider" }
  | { type: "load-more-newer"; key: "load-more-newer" };
