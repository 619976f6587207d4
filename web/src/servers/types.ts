// The records of servers, channels and categories as the client keeps them.

export type Server = {
  id: string;
  name?: string;
  description?: string;
  icon?: string | null;
  ownerId?: string;
  type?: string;
  inviteCode?: string;
  inviteCodeExpires?: string | null;
  defaultChannelId?: string;
  createdAt?: string;
  updatedAt?: string;
  screeningEnabled?: boolean;
  screeningRules?: string;
  screeningTerms?: string;
  screeningRequireApproval?: boolean;
  verificationLevel?: unknown;
  explicitContentFilter?: unknown;
  custom_roles?: Array<{ id: string; name?: string; color?: string; position?: number; hoist?: boolean }>;
  member_roles?: Record<string, string[]>;
  memberCount?: number;
  banner?: string;
  bannerUrl?: string;
  category?: string;
  tags?: string[];
  [extra: string]: unknown;
};

export type Channel = {
  id: string;
  serverId: string;
  categoryId?: string | null;
  name?: string;
  type?: string;
  description?: string;
  topic?: string;
  position?: number;
  isLocked?: boolean;
  isNsfw?: boolean;
  termsText?: string;
  termsRequired?: boolean;
  slowModeSeconds?: number;
  bitrate?: number;
  userLimit?: number;
  createdAt?: string;
  updatedAt?: string;
  isPrivate?: boolean;
  allowedUsers?: string[];
  _lastUpdate?: number;
  [extra: string]: unknown;
};

export type Category = {
  id: string;
  serverId: string;
  name?: string;
  emoji?: string;
  color?: string;
  position?: number;
  createdAt?: string;
  isCollapsed?: boolean;
  channels?: Channel[];
  [extra: string]: unknown;
};

export type MemberEntry = {
  nickname?: string;
  avatarUrl?: string | null;
  serverTag?: string;
  serverTagColor?: string;
  serverTagEmoji?: string;
  serverTagId?: string;
};

export type ServerEntry = {
  server?: Record<string, unknown>;
  channels?: unknown[];
  categories?: unknown[];
  permission_seed?: unknown;
  notification_defaults?: unknown;
  server_customization?: unknown;
  tag_definitions?: unknown[];
  unread_counts?: Record<string, number>;
  my_member?: (MemberEntry & { timeoutUntil?: unknown }) | null;
};

export const SERVER_CATEGORIES = [
  "Gaming",
  "Community",
  "Education",
  "Entertainment",
  "Music",
  "Science & Tech",
  "Creative",
  "Anime & Manga",
  "Movies & TV",
  "Finance",
  "Sports",
  "Other",
] as const;

export const CHANNEL_TYPES = ["text", "video", "threads", "game", "calendar", "tasks"] as const;

/** `voice` is accepted on input and treated as `video`. */
export const isVoiceType = (type: unknown) => type === "voice" || type === "video";

/** A channel's category, or null for the four ways of saying "none". */
export function categoryOf(channel: Pick<Channel, "categoryId">): string | null {
  const c = channel.categoryId;
  return c === undefined || c === null || c === "null" || c === "uncategorized" ? null : c;
}

export const uncategorizedId = (serverId: string) => `uncategorized-${serverId}`;
export const UNCATEGORIZED_POSITION = 999999;
export const pos = (x: { position?: unknown }): number => (typeof x.position === "number" ? x.position : 0);
