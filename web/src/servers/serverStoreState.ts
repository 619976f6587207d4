// The servers the user belongs to, their channels and categories, the open server and
// channel, and the read-state and member-list fields their areas fill. Every change
// replaces the array or map it touches.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import type { Category, Channel, MemberEntry, Server } from "./types";

export type ServerStoreFields = {
  servers: Server[];
  channels: Channel[];
  serverChannels: Record<string, Channel[]>;
  serverCategories: Record<string, Category[]>;
  _fetchingChannels: Record<string, true>;
  currentServer: Server | null;
  currentChannel: Channel | null;
  isLoading: boolean;
  error: string | null;
  _bulkDataLastLoadedAt: number;
  _loadedServers: Set<string>;
  _serverLoadPromises: Record<string, Promise<unknown>>;
  _bulkDataLoadPromise: Promise<unknown> | null;
  tasks: unknown[];
  isLoadingTasks: boolean;
  isCreatingChannel: boolean;
  myMemberData: Record<string, MemberEntry>;
  // Read state and counts.
  unreadCounts: Record<string, number>;
  serverUnreadTotals: Record<string, number>;
  dmUnreadCounts: Record<string, number>;
  mentionCounts: Record<string, number>;
  localReadMessageIds: Record<string, string>;
  lastReadAt: Record<string, string>;
  readStatesHydrated: boolean;
  pendingUnreadUpdates: Record<string, unknown>;
  _markChannelAsReadPromises: Record<string, Promise<unknown>>;
  _recentMarkAsRead: Record<string, number>;
  _queuedUnreadUpdates: Record<string, unknown>;
  _batchUnreadUpdatesTimeout: ReturnType<typeof setTimeout> | null;
  _isFetchingUnreadCounts: boolean;
  _fetchingUnreadCounts: Record<string, boolean>;
  _lastUnreadCountFetch: number;
  // Member list of the open server.
  serverMembers: Record<string, unknown>[];
  filteredMembers: Record<string, unknown>[];
  memberSearch: string;
  totalMembers: number;
  onlineCount: number;
  currentPage: number;
  hasMoreMembers: boolean;
  isLoadingMembers: boolean;
  memberListItems: Record<string, unknown>[];
  memberListTotalItems: number;
  memberListGroups: unknown[];
  memberListRange: { start: number; end: number };
  isLoadingMemberList: boolean;
  memberListServerId: string | null;
  memberListFailed: boolean;
};

export function initialServerFields(): ServerStoreFields {
  return {
    servers: [],
    channels: [],
    serverChannels: {},
    serverCategories: {},
    _fetchingChannels: {},
    currentServer: null,
    currentChannel: null,
    isLoading: false,
    error: null,
    _bulkDataLastLoadedAt: 0,
    _loadedServers: new Set(),
    _serverLoadPromises: {},
    _bulkDataLoadPromise: null,
    tasks: [],
    isLoadingTasks: false,
    isCreatingChannel: false,
    myMemberData: {},
    unreadCounts: {},
    serverUnreadTotals: {},
    dmUnreadCounts: {},
    mentionCounts: {},
    localReadMessageIds: {},
    lastReadAt: {},
    readStatesHydrated: false,
    pendingUnreadUpdates: {},
    _markChannelAsReadPromises: {},
    _recentMarkAsRead: {},
    _queuedUnreadUpdates: {},
    _batchUnreadUpdatesTimeout: null,
    _isFetchingUnreadCounts: false,
    _fetchingUnreadCounts: {},
    _lastUnreadCountFetch: 0,
    serverMembers: [],
    filteredMembers: [],
    memberSearch: "",
    totalMembers: 0,
    onlineCount: 0,
    currentPage: 0,
    hasMoreMembers: false,
    isLoadingMembers: false,
    memberListItems: [],
    memberListTotalItems: 0,
    memberListGroups: [],
    memberListRange: { start: 0, end: 0 },
    isLoadingMemberList: false,
    memberListServerId: null,
    memberListFailed: false,
  };
}

export const serverStoreState = createStore<ServerStoreFields>()(() => initialServerFields());

export function useServerStore<T>(selector: (s: ServerStoreFields) => T): T {
  return useStore(serverStoreState, selector);
}

export const getServerState = () => serverStoreState.getState();
export const setServerState = (patch: Partial<ServerStoreFields>) => serverStoreState.setState(patch);

// Echoes of the user's own changes carry one of these nonces.
export const serverPendingNonces = new Set<string>();
export const channelPendingNonces = new Set<string>();
export const categoryPendingNonces = new Set<string>();
