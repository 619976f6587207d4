// The message record and its relatives, as the API and the gateway send them, plus the
// fields the client adds (underscored) and the per-conversation buffer the store keeps.

export type Attachment = {
  url: string | null;
  filename: string;
  size?: number;
  contentType?: string;
  fileType?: string;
  width?: number;
  height?: number;
  blurhash?: string;
  // A placeholder stands in for a file the message names but whose record is not here.
  fileId?: string;
  fileSize?: number;
  mimeType?: string;
  isPlaceholder?: boolean;
};

export type ReactionEntry = { userId: string; userName?: string };
/** Reaction key → who reacted; an older form holds bare user ids. */
export type ReactionMap = Record<string, (ReactionEntry | string)[]>;

export type ReplySnapshot = {
  senderId?: string;
  senderName?: string;
  senderAvatar?: string;
  avatarUrl?: string;
  content?: string;
  mentions?: MessageMention[];
  attachmentCount?: number;
  firstAttachment?: { filename?: string; url?: string; contentType?: string };
};

export type ForwardedRef = {
  authorName?: string;
  channelId?: string;
  channelName?: string;
  serverId?: string;
  serverName?: string;
  messageId?: string;
};

export type ThreadInfo = { postId: string; title?: string; replyCount?: number; lastReply?: unknown };

export type CallData = { callId?: string; status?: string; initiatorId?: string; duration?: number };

export type SystemData = {
  type?: string;
  pinnedByName?: string;
  userName?: string;
  targetName?: string;
  oldName?: string;
  newName?: string;
};

export type MessageAuthor = {
  displayName?: string | null;
  name?: string | null;
  username?: string | null;
  avatarUrl?: string | null;
  isBot?: boolean;
  isServerBanned?: boolean;
  serverTag?: string | null;
  serverTagColor?: string | null;
  serverTagEmoji?: string | null;
  primaryTag?: unknown;
  avatarDecoration?: string | null;
  avatarDecorationUrl?: string | null;
};

export type MessageMention = { id: string; username?: string; name?: string };

export type Message = {
  id: string;
  content?: string;
  channelId?: string;
  serverId?: string;
  isDirect?: boolean;
  receiverId?: string;
  senderId?: string;
  author?: MessageAuthor;
  senderName?: string;
  senderUsername?: string | null;
  senderAvatar?: string | null;
  senderIsBot?: boolean;
  senderIsServerBanned?: boolean;
  senderServerTag?: string | null;
  senderServerTagColor?: string | null;
  senderServerTagEmoji?: string | null;
  senderPrimaryTag?: unknown;
  senderAvatarDecoration?: string | null;
  senderAvatarDecorationUrl?: string | null;
  createdAt?: string;
  updatedAt?: string;
  editedAt?: string;
  timestamp?: string;
  isEdited?: boolean;
  replyToId?: string | null;
  replySnapshot?: ReplySnapshot | ForwardedRef | string;
  messageType?: string | number;
  systemMessageData?: SystemData;
  callData?: CallData | string;
  attachments?: Attachment[];
  attachmentIds?: string[];
  embeds?: Record<string, unknown>[];
  isNsfw?: boolean;
  flags?: number;
  mentions?: MessageMention[];
  reactions?: ReactionMap;
  threadInfo?: ThreadInfo;
  threadPostId?: string;
  forwardedFrom?: ForwardedRef;
  stickerItems?: { id: string; name?: string; url?: string }[];
  spamFlagged?: boolean;
  nonce?: string;
  gameRecap?: Record<string, unknown>;
  playInvite?: Record<string, unknown>;
  // Client state of a send or an edit in flight.
  _tempId?: string;
  _nonce?: string;
  _optimistic?: boolean;
  _status?: "sending" | "failed";
  _errorMessage?: string;
  _errorType?: string;
  _errorReason?: string;
  _originalAttachmentUrls?: string[];
  /** The request body of the send that made the copy, which a retry sends again. */
  _sendPayload?: Record<string, unknown>;
  _editing?: boolean;
  _placeholder?: boolean;
  _deleted?: boolean;
};

/** Numeric message kinds. */
export const MESSAGE_KIND = {
  RECIPIENT_ADD: 1,
  RECIPIENT_REMOVE: 2,
  CALL: 3,
  CHANNEL_NAME_CHANGE: 4,
  CHANNEL_ICON_CHANGE: 5,
  CHANNEL_PINNED_MESSAGE: 6,
  USER_JOIN: 7,
  REPLY: 19,
  GAME: 100,
} as const;

const SYSTEM_KINDS: Record<string, number> = {
  pin_add: 6,
  user_join: 7,
  recipient_add: 1,
  recipient_remove: 2,
  call: 3,
  channel_name_change: 4,
  channel_icon_change: 5,
};

/** The numeric kind of a message: 0 for an ordinary one, −1 when it cannot be read. */
export function messageKind(m: Pick<Message, "messageType" | "systemMessageData">): number {
  const t = m.messageType;
  if (t === undefined || t === null || t === "") return 0;
  if (typeof t === "number") return t;
  if (t === "system") return SYSTEM_KINDS[m.systemMessageData?.type ?? ""] ?? -1;
  if (t === "game") return 100;
  if (t === "call") return 3;
  const n = Number(t);
  return Number.isFinite(n) && t.trim() !== "" ? n : -1;
}

export type SideBuffer = { messages: Message[]; cursor: string | null; hasMore: boolean };

export type ChannelBuffer = {
  messages: Message[];
  olderBuffer: SideBuffer;
  newerBuffer: SideBuffer;
  _idSet: Set<string>;
  beforeCursor: string | null;
  afterCursor: string | null;
  ready: boolean;
  hasMoreBefore: boolean;
  hasMoreAfter: boolean;
  isDM: boolean;
  isLoadingInitial: boolean;
  isLoadingOlder: boolean;
  isLoadingNewer: boolean;
  fetchError: string | null;
  pendingNonces: Set<string>;
  /** Unsent copies (sending or failed) waiting while the window is away from the newest end; they rejoin there. */
  unsent: Message[];
  gapCount: number;
  lastAccessTime: number;
  version: number;
};

export type ScrollPosition = {
  scrollOffset: number;
  isAtBottom: boolean;
  scrollSize: number;
  anchorKey?: string | null;
  anchorOffset?: number | null;
};

export type ViewingEntry = { isDM: boolean; refs: number };

export type FetchReason = "Buffer not found" | "Already loading" | "No more messages" | "No newer messages" | "No cursor" | "Channel evicted";

export type FetchResult =
  | { success: true; messages: Message[]; fromBuffer: boolean; found?: boolean }
  | { success: false; error?: string; reason?: FetchReason; messages?: Message[] };

export type Segment = "visible" | "olderBuffer" | "newerBuffer" | "unsent";
