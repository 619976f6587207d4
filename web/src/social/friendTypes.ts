// Friendships, friend requests, blocks and direct conversations as the friend store keeps them.

export type FriendDetails = {
  name?: string;
  username?: string;
  avatarUrl?: string;
  isOnline?: boolean;
  statusType?: string;
  statusText?: string;
  statusEmoji?: string;
  lastSeen?: string;
  bio?: string;
  customStatus?: string;
};

export type Friendship = {
  id: string;
  userId: string;
  friendId: string;
  /** The friend's user id: the key used everywhere. */
  otherUserId: string;
  status: "friends";
  createdAt?: string;
  updatedAt?: string;
  details: FriendDetails;
};

export type RequestDetails = { name: string; username: string; avatarUrl: string };

export type FriendRequest = {
  /** The request id; the client nonce while an own request is unconfirmed. */
  id: string;
  senderId: string;
  receiverId: string;
  status: "pending";
  message: string;
  createdAt?: string;
  updatedAt?: string;
  senderDetails?: RequestDetails;
  receiverDetails?: RequestDetails;
};

/** A loaded row ({id, name, ...}) or an entry made by an own block or a block event. */
export type BlockedUser = {
  id: string;
  name?: string;
  username?: string;
  avatarUrl?: string;
  blockedAt?: string;
  userId?: string;
  friendId?: string;
  status?: "blocked";
  blockedBy?: string;
  createdAt?: string;
  updatedAt?: string;
};

export type ConversationUser = {
  id: string;
  name: string;
  username?: string;
  avatarUrl?: string;
  isOnline?: boolean;
  statusType?: string;
};

export type DmConversation = {
  id: string;
  otherUserId: string;
  otherUser: ConversationUser;
  lastMessageAt?: string;
  lastMessageId?: string;
  lastMessageContent?: string;
  lastMessageAuthorId?: string;
};

export type ConversationsPagination = { page: number; limit: number; total: number; hasMore: boolean };

export type RelationshipStatus = "friends" | "self" | "pending" | "sent" | "blocked" | "blocked_by" | "none";

export type DmBlockState = "blocked_by_me" | "blocked_by_them" | null;

/** What every store operation resolves to; none throws. */
export type OpResult<T extends object = object> = ({ success: true } & T) | { success: false; error: string };
