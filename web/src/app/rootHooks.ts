// What the root needs of areas that come later. Each entry is a neutral default until its
// owner fills it in from app/wiring.ts; `resetRootHooks` runs with the sign-out resets.

export type SwitcherServer = { id: string; name: string; icon?: string | null };
export type SwitcherChannel = { id: string; name: string; type?: string | null };
export type SwitcherFriend = { id: string; username: string; displayName?: string | null; avatarUrl?: string | null };

export type RootHooks = {
  /** The server list in rail order. */
  getServers: () => readonly SwitcherServer[];
  /** Calls back whenever the server list changes; returns the unsubscribe. */
  subscribeServers: (fn: () => void) => () => void;
  /** The channel map: server id → its channels in list order, in the map's order. */
  getChannelMap: () => ReadonlyMap<string, readonly SwitcherChannel[]>;
  getFriends: () => readonly SwitcherFriend[];
  /** Sum of all channel unread counts and of all direct-message unread counts. */
  getUnreadTotals: () => { channels: number; directMessages: number };
  subscribeUnread: (fn: () => void) => () => void;
  resetUnread: () => void;
  markChannelAsRead: (channelId: string) => void;
  loadBlockedUsers: () => void | Promise<void>;
  fetchSavedMessages: () => void | Promise<void>;
  clearServerData: () => void;
  clearCachedMessages: () => void;
  startChatOverlayFeed: () => void;
  stopChatOverlayFeed: () => void;
  startActivityDetection: () => void;
  startGameIntegrations: () => void;
  stopActivityDetection: () => void;
  refreshInboxCount: () => void | Promise<void>;
  getInboxCount: () => number;
  restoreTheme: () => void;
  /** The navigation module's setter for the router's navigate function. */
  setNavigationFunction: (navigate: ((to: string, opts?: { replace?: boolean }) => void) | null) => void;
  /** Joins a server by its id (the welcome flow's "Join"). */
  joinServerByInvite: (serverId: string) => Promise<void>;
};

const noop = () => {};
const never = () => noop;

function defaults(): RootHooks {
  return {
    getServers: () => [],
    subscribeServers: never,
    getChannelMap: () => new Map(),
    getFriends: () => [],
    getUnreadTotals: () => ({ channels: 0, directMessages: 0 }),
    subscribeUnread: never,
    resetUnread: noop,
    markChannelAsRead: noop,
    loadBlockedUsers: noop,
    fetchSavedMessages: noop,
    clearServerData: noop,
    clearCachedMessages: noop,
    startChatOverlayFeed: noop,
    stopChatOverlayFeed: noop,
    startActivityDetection: noop,
    startGameIntegrations: noop,
    stopActivityDetection: noop,
    refreshInboxCount: noop,
    getInboxCount: () => 0,
    restoreTheme: noop,
    setNavigationFunction: noop,
    joinServerByInvite: () => Promise.reject(new Error("Joining servers is not available yet")),
  };
}

export const rootHooks: RootHooks = defaults();

export function setRootHooks(hooks: Partial<RootHooks>): void {
  Object.assign(rootHooks, hooks);
}

/** Per-session marks the root keeps; cleared at sign-out so the next session runs its steps again. */
export const rootSession = { onceDone: false, queryStepsDone: false };

export function resetRootSession(): void {
  rootSession.onceDone = false;
  rootSession.queryStepsDone = false;
}
