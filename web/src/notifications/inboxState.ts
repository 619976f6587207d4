// The inbox: the platform's 7 days of mentions, replies and friend requests, and its unseen count.
export type InboxEntry = {
  id: string;
  type: string;
  title?: string | null;
  body?: string | null;
  senderId?: string | null;
  senderName?: string | null;
  senderAvatar?: string | null;
  serverId?: string | null;
  serverName?: string | null;
  channelId?: string | null;
  channelName?: string | null;
  threadId?: string | null;
  messageId?: string | null;
  isRead?: boolean;
  createdAt: string;
};

/** A `NOTIFICATION_CREATE` that carried an inbox entry. */
export function onInboxEntryArrived(_entry: InboxEntry): void {}
