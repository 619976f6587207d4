// What the layout frame, the title strip and the direct-message sidebar need of areas
// that come later. Neutral defaults until each owner fills its entries from app/wiring.ts.
import type { ComponentType } from "react";
import type { CountSource } from "./tabCounts";

export type LayoutServer = { id: string; name?: string | null; icon?: string | null };
export type LayoutUser = { id: string; username?: string | null; displayName?: string | null; avatarUrl?: string | null; status?: string | null };
export type LayoutConversation = {
  /** The other user's id: conversations are keyed by it. */
  userId: string;
  user?: LayoutUser | null;
  lastMessage?: { content: string; authorId: string; createdAt: string } | null;
};
export type ConversationPage = { conversations: LayoutConversation[]; hasMore: boolean };
export type DmSearchResult = {
  people: LayoutUser[];
  messages: { conversation: LayoutConversation; matchCount: number; firstMatch: { id: string; preview: string } }[];
};
export type NotificationPermission = "granted" | "denied" | "default";

export type LayoutHooks = {
  getServers: () => readonly LayoutServer[];
  /** Whether the server list has arrived (until then an unknown server reads "Loading…"). */
  serversLoaded: () => boolean;
  subscribeServers: (fn: () => void) => () => void;
  getCounts: () => CountSource;
  subscribeCounts: (fn: () => void) => () => void;
  getFriends: () => readonly LayoutUser[];
  pendingFriendRequests: () => number;
  inboxUnread: () => number;
  /** Calls back whenever the inbox count changes; returns the unsubscribe. */
  subscribeInbox: (fn: () => void) => () => void;
  /** Known conversations (already loaded pages). */
  getConversations: () => readonly LayoutConversation[];
  loadConversations: (offset: number, limit: number) => Promise<ConversationPage>;
  subscribeSocial: (fn: () => void) => () => void;
  fetchProfile: (userId: string) => Promise<LayoutUser | null>;
  searchConversations: (query: string) => Promise<DmSearchResult>;
  deleteConversation: (userId: string) => Promise<{ success: boolean; error?: string }>;
  markDmRead: (userId: string) => Promise<void>;
  notificationPermission: () => Promise<NotificationPermission>;
  requestNotificationPermission: () => Promise<boolean>;
  /** Opens the conversation in a split pane of the workspace. */
  openInSplit: (route: string) => void;
  /** Whether the screen asks for the rail to be hidden. */
  railHidden: () => boolean;
  /** The sidebar sits on the right. */
  sidebarOnRight: () => boolean;
  workspaceActive: () => boolean;
  preloadConversationScreen: () => void;
};

const noop = () => {};
// Readers hand out the same empty list every time: views compare lists by identity.
const NONE: readonly never[] = Object.freeze([]);
const never = () => noop;

export const EMPTY_COUNTS: CountSource = { serverChannels: {}, unreadCounts: {}, mentionCounts: {}, serverUnreadTotals: {}, dmUnreadCounts: {} };

function browserPermission(): NotificationPermission {
  return typeof Notification === "undefined" ? "default" : Notification.permission;
}

export const layoutHooks: LayoutHooks = {
  getServers: () => NONE,
  serversLoaded: () => false,
  subscribeServers: never,
  getCounts: () => EMPTY_COUNTS,
  subscribeCounts: never,
  getFriends: () => NONE,
  pendingFriendRequests: () => 0,
  inboxUnread: () => 0,
  subscribeInbox: never,
  getConversations: () => NONE,
  loadConversations: async () => ({ conversations: [], hasMore: false }),
  subscribeSocial: never,
  fetchProfile: async () => null,
  searchConversations: async () => ({ people: [], messages: [] }),
  deleteConversation: async () => ({ success: false, error: "Not available" }),
  markDmRead: async () => {},
  notificationPermission: async () => browserPermission(),
  requestNotificationPermission: async () => (typeof Notification === "undefined" ? false : (await Notification.requestPermission()) === "granted"),
  openInSplit: noop,
  railHidden: () => false,
  sidebarOnRight: () => false,
  workspaceActive: () => false,
  preloadConversationScreen: noop,
};

export function setLayoutHooks(parts: Partial<LayoutHooks>): void {
  Object.assign(layoutHooks, parts);
}

/** Pieces of the frame other areas draw; empty until their owners fill them. */
export type LayoutSlots = {
  ServerRail: ComponentType;
  UpdateIndicator: ComponentType;
  EditLayoutToggle: ComponentType;
  LayoutEditorOverlay: ComponentType;
  LayoutStyleControls: ComponentType;
  AudioRenderer: ComponentType;
  MicPermissionModal: ComponentType;
  SidebarResizeHandle: ComponentType;
  Workspace: ComponentType;
  ServerProfileDialog: ComponentType;
  CallIndicator: ComponentType;
  PointsToasts: ComponentType;
  /** The items of the server menu the rail opens. */
  ServerMenuItems: ComponentType<{ serverId: string; close: () => void }>;
  /** The one open profile card. */
  ProfileCard: ComponentType;
  /** The signed-in user's strip at the foot of the direct-message sidebar. */
  UserPanel: ComponentType;
};

const Empty = () => null;
export const layoutSlots: LayoutSlots = {
  ServerRail: Empty,
  UpdateIndicator: Empty,
  EditLayoutToggle: Empty,
  LayoutEditorOverlay: Empty,
  LayoutStyleControls: Empty,
  AudioRenderer: Empty,
  MicPermissionModal: Empty,
  SidebarResizeHandle: Empty,
  Workspace: Empty,
  ServerProfileDialog: Empty,
  CallIndicator: Empty,
  PointsToasts: Empty,
  ServerMenuItems: Empty,
  ProfileCard: Empty,
  UserPanel: Empty,
};

export function setLayoutSlots(parts: Partial<LayoutSlots>): void {
  Object.assign(layoutSlots, parts);
}
