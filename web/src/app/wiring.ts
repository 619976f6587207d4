// The main page's composition: which area supplies each step the session and the gateway
// leave to others, and the stores a sign-out resets. Nothing wires itself on import; the
// entry calls wireClient once, before the root mounts.
import { lazy } from "react";
import { TEST_HOOKS } from "../core/config";
import { setGatewayHooks } from "../core/gateway/gatewayHooks";
import { gatewaySession } from "../core/gateway/sessionAdapter";
import { socketService } from "../core/gateway/socketService";
import { setSessionHooks, type SignOutReset } from "../core/session/sessionHooks";
import { resetLanguagePacks } from "../core/languagePackState";
import {
  getServerState,
  initializeWithPersistedData,
  installPermissionDiagnostics,
  joinServerByInvite,
  resetServerArea,
  serverStoreState,
  navigateTo,
  setNavigationFunction,
  setServerHooks,
  setChannelViewHooks,
  setServerPageParts,
  type ServerHooks,
  type ServerStoreFields,
  ServerList,
  ServerMenuItems,
  ServerDiscovery,
  railOrder,
  startRailOrder,
  resetRailState,
  setRailHooks,
  ScreeningActions,
  resetScreening,
} from "../servers";
import { registerEmbedCard, setBodyHooks } from "../messages/body";
import {
  ConversationPane,
  MarkdownRenderer,
  MessageSearchPanel,
  fetchMissingServerEmojis,
  requestScrollToMessage,
  sendMessage,
  useChannelPins,
  useLinkedJumpDone,
  useLoadingState,
  useMessages,
  captureUnreadEntryMarker,
  clearAllDrafts,
  flushPendingAcks,
  getMessageState,
  markChannelAsRead,
  messageState,
  messageStore,
  resetReadState,
  resetTyping,
  sendChannelAcksOnUnload,
  setComposerHooks,
  setMessageActionSlots,
  setMessageHooks,
  startAutoAck,
  toPlainText,
  UnreadActions,
  type Message,
} from "../messages";
import { fetchSaved, pinStore, resetSavedMessages } from "../messages/search";
import {
  clearProfileCache,
  getCachedProfile,
  kickMember,
  loadNotes,
  requestMemberRange,
  resetMemberList,
  resetMemberProc,
  resetNotes,
  resetPresence,
  resyncPresenceSnapshot,
  setPresenceMemberRows,
  startIdleDetection,
  stopIdleDetection,
  subscribedMemberRange,
  deleteDmConversation,
  fetchDmSearch,
  friendState,
  getBlockedUsers,
  getConversations,
  getDmBlockState,
  getFriends,
  getFriendState,
  resetActiveDm,
  resetFriendState,
  setFriendHooks,
  updateConversationLastMessage,
  markDmBlockedBy,
  type DmConversation,
  type FriendFields,
} from "../social";
import { fetchUserProfile, openProfileCard, openServerProfile, ProfileCardHost, resetProfileCard, resetServerProfile, resetUserPanel, ServerMemberPanel, ServerProfileDialogHost, setUserPanelSlots, UserInfoPanel } from "../social";
import { authState } from "../core/session/authState";
import { eventRouter } from "../core/gateway/eventRouter";
import { openConfirmDialog, openPromptDialog, showAlert, showToast } from "../ui/dialogs";
import { closeQuickSwitcher } from "../ui/quickSwitcherStore";
import { ContextMenuHost, LinkDialog, ModalHost, TooltipLayer } from "../ui/overlays";
import { AppLayout } from "./layout/AppLayout";
import { TitleStrip } from "./layout/TitleStrip";
import { resetTabs } from "./layout/tabStore";
import { setLayoutHooks, setLayoutSlots, type LayoutConversation, type LayoutUser } from "./layout/layoutHooks";
import type { CountSource } from "./layout/tabCounts";
import { setChatOverlaySources, startChatOverlay, stopChatOverlay } from "../messages/overlayFeed";
import {
  emojiStore,
  fetchMissing,
  loadPersonalEmoji,
  openGifPicker,
  openReactionPicker,
  otherServerIds,
  otherServersEmojis,
  personalEmojiStore,
  requestEmoji,
  resetPersonalEmoji,
  resolvedEmoji,
} from "../messages/emoji";
import { registerExpressionTestHooks } from "./expressionTestHooks";
import { resetQueue } from "../messages/send/messageQueue";
import {
  PushPrompt,
  closePushPrompt,
  getAdminRestrictions,
  getPermissionStatus,
  inboxState,
  isChannelMuted,
  loadPreferences,
  loadServerNotificationLevel,
  muteChannel,
  notificationState,
  onInboxEntryArrived,
  refreshInboxCount,
  requestPermission,
  resetInbox,
  resetNotificationPrefs,
  resetNotificationSounds,
  setAdminDefaultsFromBulk,
  setUserPrefsFromBulk,
  startWebPush,
  stopWebPush,
  unreadCount,
} from "../notifications";
import { setTabContent } from "../settings/tabContents";
import { setSettingsHooks } from "../settings/settingsHooks";
import { resetRootSession, setRootHooks } from "./rootHooks";
import { loadActiveTheme } from "../ui/theme/store";
import { registerThemeTestHooks } from "./themeTestHooks";
import { registerMessageTestHooks } from "./messageTestHooks";
import { setRootSlots } from "./slots";
import {
  destinationLabel,
  GameRecapCard,
  getRememberedDestination,
  IntegrationSetupPrompt,
  PlayInviteCard,
  RecapShareHost,
  registerIntegrationTestHooks,
  rememberDestination,
  resetRecaps,
  resetSquad,
  setIntegrationHooks,
  SquadBoard,
  startGameIntegrations,
  startRecapsFeature,
  startSquadFeature,
  startStatusFeature,
  stopSharingSquadState,
  getPlayingGame,
  setActivityDetectionEnabled,
  setRichActivity,
  setStatusHooks,
  startActivityDetection,
  stopActivityDetection,
  subscribePlayingGame,
} from "../games";
import { AboutTab, AppUpdateOverlay, setUpdateHooks, UpdateIndicator } from "../updates";
import { hideSplash, showSplash } from "./splashControl";
import { registerGatewayTestHooks } from "./gatewayTestHooks";
import { registerLayoutTestHooks } from "./layoutTestHooks";
import { registerServerTestHooks } from "./serverTestHooks";
import { registerSessionTestHooks } from "./sessionTestHooks";
import { registerSendTestHooks } from "./sendTestHooks";
import { registerSearchTestHooks } from "./searchTestHooks";
import { registerPinTestHooks } from "./pinTestHooks";
import { registerSocialTestHooks } from "./socialTestHooks";
import { registerTestHook } from "./testHooks";
import { registerFriendTestHooks } from "./friendTestHooks";
import { registerProfileTestHooks } from "./profileTestHooks";
import { registerChannelToolsTestHooks } from "./channelToolsTestHooks";
import { setHomeSources } from "../social";
import { resetAcceptedChannels } from "../servers/channel/acceptedChannels";
import { openForwardDialog, openReportDialog } from "../servers/channel/channelDialogs";

// Each area adds its per-user store here, in the order they are reset. The send queue's
// entry has whenForced false: a forced local sign-out keeps the unsent messages.
export const SIGN_OUT_RESETS: readonly SignOutReset[] = [
  { name: "root session", reset: resetRootSession, whenForced: true },
  { name: "quick switcher", reset: closeQuickSwitcher, whenForced: true },
  // The next account starts in English and restores its own pack.
  { name: "language packs", reset: resetLanguagePacks, whenForced: true },
  // Tabs name this account's servers and conversations; the next one starts with none.
  { name: "title strip tabs", reset: resetTabs, whenForced: true },
  // Loaded conversations, held updates, reply cache, direct ack timers, running fetches.
  { name: "messages", reset: messageStore.clearAllMessages, whenForced: true },
  // Counts, read pointers, suspensions, channel ack timers and entry markers.
  { name: "read state", reset: resetReadState, whenForced: true },
  // Who is typing where: the next account must not see this one's typers.
  { name: "typing", reset: resetTyping, whenForced: true },
  // Servers, channels, the open channel, rights, roles and time-outs: the page stays, so
  // nothing of this account may reach the next one.
  { name: "servers", reset: resetServerArea, whenForced: true },
  // Pins of channels the next account may not see, and this account's bookmarks.
  { name: "pins", reset: pinStore.resetPins, whenForced: true },
  { name: "saved messages", reset: resetSavedMessages, whenForced: true },
  // Friends, requests, blocks, conversations and the nonces still in flight.
  { name: "friends", reset: resetFriendState, whenForced: true },
  { name: "active conversation", reset: resetActiveDm, whenForced: true },
  { name: "send queue", reset: resetQueue, whenForced: false },
  // Unsent text and its reply snapshots quote this account's conversations.
  { name: "drafts", reset: clearAllDrafts, whenForced: true },
  // The next account loads its own personal emoji; server emoji and the resolved map stay
  // for the page's life (they are the same for everyone).
  { name: "personal emoji", reset: resetPersonalEmoji, whenForced: true },
  // Who is online, looked-up profiles, private notes and the open member list.
  { name: "presence", reset: resetPresence, whenForced: true },
  { name: "profile cache", reset: clearProfileCache, whenForced: true },
  { name: "notes", reset: resetNotes, whenForced: true },
  // Preferences, levels, mutes and server defaults share one store.
  { name: "notification preferences", reset: resetNotificationPrefs, whenForced: true },
  // Entries, the count and its pending refresh; answers still on their way are dropped.
  { name: "inbox", reset: resetInbox, whenForced: true },
  // The next account subscribes and is asked for itself; the sound pause starts afresh.
  {
    name: "desktop notifications",
    reset: () => {
      stopWebPush();
      closePushPrompt();
      resetNotificationSounds();
    },
    whenForced: true,
  },
  {
    name: "member list",
    reset: () => {
      resetMemberProc();
      resetMemberList();
    },
    whenForced: true,
  },
  // The open card and dialog, and whose own profile the panel already read.
  { name: "profile card", reset: resetProfileCard, whenForced: true },
  { name: "server profile", reset: resetServerProfile, whenForced: true },
  { name: "user panel", reset: resetUserPanel, whenForced: true },
  { name: "server rail", reset: resetRailState, whenForced: true },
  { name: "screening", reset: resetScreening, whenForced: true },
  // Age and terms agreements are the person's, not the device's.
  { name: "accepted channels", reset: resetAcceptedChannels, whenForced: true },
  // The pending recap, its dialog and an automatic share still in its undo time: the next
  // user is never offered or sent this user's match. The registry and installs stay.
  { name: "game recaps", reset: resetRecaps, whenForced: true },
  { name: "squad board", reset: resetSquad, whenForced: true },
];

/** A custom emoji's image, asking for it when not known yet (the view shows its name until then). */
function customEmojiUrl(emojiId: string): string | null {
  const known = resolvedEmoji(emojiId);
  if (known === undefined) requestEmoji(emojiId);
  return known?.url || null;
}

// The switcher reads these on every keystroke: map the store's lists again only when they change.
function lastOf<A extends object, R>(make: (a: A) => R): (a: A) => R {
  let from: A | null = null;
  let made!: R;
  return (a) => {
    if (a !== from) [from, made] = [a, make(a)];
    return made;
  };
}
const switcherServers = lastOf((servers: ServerStoreFields["servers"]) =>
  servers.map((x) => ({ id: x.id, name: x.name ?? "", icon: x.icon ?? null })),
);
const switcherChannels = lastOf(
  (byServer: ServerStoreFields["serverChannels"]) =>
    new Map(
      Object.entries(byServer).map(([id, list]) => [id, list.map((c) => ({ id: c.id, name: c.name ?? "", type: c.type ?? null }))]),
    ),
);

// The switcher, the strip and the sidebar compare lists by identity: map again only on change.
const layoutFriends = lastOf((friends: FriendFields["friends"]): LayoutUser[] =>
  friends.map((f) => ({ id: f.otherUserId, username: f.details.username ?? null, displayName: f.details.name ?? null, avatarUrl: f.details.avatarUrl ?? null, status: f.details.statusType ?? null })),
);
const switcherFriends = lastOf((friends: FriendFields["friends"]) =>
  friends.map((f) => ({ id: f.otherUserId, username: f.details.username ?? "", displayName: f.details.name ?? null, avatarUrl: f.details.avatarUrl ?? null })),
);
const layoutConversation = (c: DmConversation): LayoutConversation => ({
  userId: c.otherUserId,
  user: { id: c.otherUserId, username: c.otherUser.username ?? null, displayName: c.otherUser.name, avatarUrl: c.otherUser.avatarUrl ?? null, status: c.otherUser.statusType ?? null },
  lastMessage: c.lastMessageContent ? { content: toPlainText(c.lastMessageContent), authorId: c.lastMessageAuthorId ?? "", createdAt: c.lastMessageAt ?? "" } : null,
});
const overlayConversations = lastOf((list: FriendFields["conversations"]) =>
  list.map((c) => ({ otherUserId: c.otherUserId, name: c.otherUser.name, username: c.otherUser.username ?? null, avatarUrl: c.otherUser.avatarUrl ?? null, lastMessageContent: c.lastMessageContent ?? null })),
);
const railConversations = lastOf((list: FriendFields["conversations"]) =>
  list.map((c) => ({ userId: c.otherUserId, name: c.otherUser.name || c.otherUser.username || "", avatarUrl: c.otherUser.avatarUrl ?? null })),
);
const layoutConversations = lastOf((list: FriendFields["conversations"]) => list.map(layoutConversation));

/** The sidebar's next page: the first, or the one after the last the store loaded. */
async function loadConversationPage(offset: number, limit: number) {
  const page = offset === 0 ? 1 : getFriendState().conversationsPagination.page + 1;
  const r = await getConversations(page, limit);
  if (!r.success) throw new Error(r.error);
  return { conversations: r.conversations.map(layoutConversation), hasMore: r.pagination.hasMore };
}

async function searchConversations(q: string) {
  const r = await fetchDmSearch(q);
  const user = (u: { userId: string; name?: string; username?: string; avatarUrl?: string }): LayoutUser => ({
    id: u.userId,
    username: u.username ?? null,
    displayName: u.name ?? null,
    avatarUrl: u.avatarUrl ?? null,
  });
  return {
    people: r.users.map(user),
    messages: r.conversations
      .filter((c) => c.matchingMessages?.length)
      .map((c) => ({
        conversation: { userId: c.userId, user: user(c) },
        matchCount: c.messageCount ?? c.matchingMessages.length,
        firstMatch: { id: c.matchingMessages[0]!.messageId, preview: c.matchingMessages[0]!.contentPreview },
      })),
  };
}

/** The viewed conversations (direct ones too) and the open one, each once. */
function viewedKeys(): string[] {
  const active = getMessageState().activeChannelId;
  return [...new Set([...messageStore.viewingChannels().map((v) => v.id), ...(active ? [active] : [])])];
}

const atNewest = (key: string): boolean => {
  const b = messageStore.getBuffer(key);
  return !!b && b.ready && !b.hasMoreAfter;
};

// Loaded buffers nobody is looking at may have missed messages while the link was down:
// they catch up when opened.
function markOtherChannelsStale(live: readonly string[]): void {
  const keep = new Set(live);
  messageState.setState((s) => {
    let channels = s.channels;
    for (const [key, b] of Object.entries(s.channels)) {
      if (keep.has(key) || !b.ready || b.hasMoreAfter) continue;
      if (channels === s.channels) channels = { ...s.channels };
      const newest = b.messages[b.messages.length - 1]?.createdAt ?? null;
      channels[key] = { ...b, hasMoreAfter: true, afterCursor: b.afterCursor ?? newest, version: b.version + 1 };
    }
    return channels === s.channels ? {} : { channels };
  });
}

/** Rewrites the matching loaded messages of these channels, window and side buffers alike. */
const rewriteLoadedMessages: ServerHooks["rewriteLoadedMessages"] = (channelIds, match, patch) => {
  const edit = (list: Message[]) => {
    let changed = false;
    const out = list.map((m) => (match(m) ? ((changed = true), { ...(patch(m) as Message), id: m.id }) : m));
    return changed ? out : list;
  };
  messageState.setState((s) => {
    let channels = s.channels;
    for (const key of channelIds) {
      const b = s.channels[key];
      if (!b) continue;
      const [w, o, n] = [edit(b.messages), edit(b.olderBuffer.messages), edit(b.newerBuffer.messages)];
      if (w === b.messages && o === b.olderBuffer.messages && n === b.newerBuffer.messages) continue;
      if (channels === s.channels) channels = { ...s.channels };
      channels[key] = { ...b, messages: w, olderBuffer: { ...b.olderBuffer, messages: o }, newerBuffer: { ...b.newerBuffer, messages: n }, version: b.version + 1 };
    }
    return channels === s.channels ? {} : { channels };
  });
};

// The strip and the sidebar read the counts on every store change: one object per change of its parts.
let countsFrom: unknown[] = [];
let counts: CountSource | null = null;
function countSource(): CountSource {
  const s = getServerState();
  const parts = [s.serverChannels, s.unreadCounts, s.mentionCounts, s.serverUnreadTotals, s.dmUnreadCounts];
  if (!counts || parts.some((p, i) => p !== countsFrom[i])) {
    countsFrom = parts;
    counts = { serverChannels: s.serverChannels, unreadCounts: s.unreadCounts, mentionCounts: s.mentionCounts, serverUnreadTotals: s.serverUnreadTotals, dmUnreadCounts: s.dmUnreadCounts };
  }
  return counts;
}

const positiveSum = (counts: Readonly<Record<string, number>>): number =>
  Object.values(counts).reduce((sum, n) => sum + (n > 0 ? n : 0), 0);

/** The document title's two sums: every channel's unread count, every conversation's. */
function unreadTotals(): { channels: number; directMessages: number } {
  const s = getServerState();
  return { channels: positiveSum(s.unreadCounts), directMessages: positiveSum(s.dmUnreadCounts) };
}

/** The inbox count, the preferences after sign-in, hydration, the mute menus and the settings tab. */
function wireNotifications(): void {
  setSessionHooks({
    loadNotificationPreferences: async () => {
      const userId = authState.getState().user?.id;
      if (userId) startWebPush(userId, navigateTo);
      const r = await loadPreferences();
      if (!r.success) throw new Error(r.error);
    },
  });
  setRootHooks({ refreshInboxCount, getInboxCount: unreadCount });
  setRootSlots({ PushPrompt });
  setLayoutHooks({
    notificationPermission: async () => {
      const p = await getPermissionStatus();
      return p === "unknown" ? "default" : p;
    },
    requestNotificationPermission: async () => (await requestPermission()) === "granted",
    inboxUnread: unreadCount,
    subscribeInbox: (fn) => inboxState.subscribe((now, before) => {
      if (now.unreadCount !== before.unreadCount) fn();
    }),
  });
  setServerHooks({
    setUserNotificationPrefs: setUserPrefsFromBulk,
    setServerNotificationDefaults: setAdminDefaultsFromBulk,
    loadServerNotificationPrefs: loadServerNotificationLevel,
  });
  setChannelViewHooks({
    channelMute: {
      isMuted: (_serverId, channelId) => isChannelMuted(channelId),
      subscribe: (fn) => notificationState.subscribe((now, before) => {
        if (now.channelMuteExpiry !== before.channelMuteExpiry) fn();
      }),
      mute: (_serverId, channelId, duration) => muteChannel(channelId, duration),
      unmute: (_serverId, channelId) => muteChannel(channelId, "unmute"),
    },
  });
  setComposerHooks({ suppressesEveryone: (serverId) => getAdminRestrictions(serverId).suppressEveryone });
  setTabContent("notifications", lazy(() => import("../notifications/NotificationsTab")));
  if (TEST_HOOKS) {
    registerTestHook("notifications", { entryArrived: onInboxEntryArrived, inbox: () => inboxState.getState(), levels: () => notificationState.getState() });
  }
}

let wired = false;
// The account whose friends list the message rows asked for.
let friendsLoadedFor: string | null = null;

export function wireClient(): void {
  if (wired) return;
  wired = true;
  setSessionHooks({
    connectGateway: (userId) => void socketService.connect(userId),
    disconnectGateway: () => socketService.disconnect(),
    signOutResets: SIGN_OUT_RESETS,
  });
  setGatewayHooks({
    activeServerId: () => getServerState().currentServer?.id ?? null,
    viewedChannelIds: viewedKeys,
    markOtherChannelsStale,
    isChannelAtNewest: atNewest,
    // At the newest end a buffer catches up (paging newer would answer "No newer messages"
    // without asking); a buffer reading older history pages newer.
    fetchNewerMessages: (key) => (atNewest(key) ? messageStore.fetchNewerOnReconnect(key) : messageStore.fetchNewerMessages(key)),
    startReadAckService: startAutoAck,
    rereadOwnPresence: () => resyncPresenceSnapshot(authState.getState().user?.id ?? null),
    startIdleDetection,
    stopIdleDetection: () => stopIdleDetection(),
    subscribedMemberRange,
    requestMemberRange,
    flushReadAcks: () => {
      sendChannelAcksOnUnload();
      flushPendingAcks();
    },
  });
  setServerHooks({
    captureUnreadMarker: (channelId) => void captureUnreadEntryMarker(channelId),
    markChannelRead: (channelId) => markChannelAsRead(channelId),
    rewriteLoadedMessages,
    channelPinsUpdate: pinStore.handleSocketUpdate,
    setUserNotes: loadNotes,
    kickMember: async (serverId, userId) => {
      const res = await kickMember(serverId, userId);
      return res.success ? { success: true } : { success: false, error: res.message };
    },
  });
  setMessageHooks({ removePins: pinStore.removeDeletedPins });
  // A direct message that came without its author's name or picture takes them from a looked-up profile.
  setMessageHooks({
    lookupProfile: (userId) => {
      const p = getCachedProfile(userId);
      if (!p) return null;
      const text = (v: unknown) => (typeof v === "string" && v ? v : null);
      return { name: text(p.name) ?? text(p.username), avatarUrl: text(p.avatarUrl) };
    },
  });
  // The server page's messages, pins, search, member list and user panel.
  setServerPageParts({
    ConversationPane,
    MarkdownRenderer,
    MessageSearchPanel,
    MemberPanel: ServerMemberPanel,
    UserPanel: UserInfoPanel,
    messageStore,
    pinStore,
    fetchMissingServerEmojis,
    requestScrollToMessage,
    sendMessage,
    toPlainText,
    useChannelPins,
    useLinkedJumpDone,
    useLoadingState,
    useMessages,
  });
  setPresenceMemberRows(() => getServerState().memberListItems);
  // The start of each user's session: last session's unread numbers do not carry over.
  gatewaySession.onUserChange((userId) => {
    friendsLoadedFor = null;
    if (userId) initializeWithPersistedData(userId);
  });
  installPermissionDiagnostics();
  // The composer's custom-emoji suggestions: lists load on first ask and show from the next keystroke.
  setComposerHooks({
    openGifPicker,
    personalEmoji: () => {
      void loadPersonalEmoji();
      return personalEmojiStore.getState().list;
    },
    serverEmoji: (serverId) => {
      fetchMissing([serverId]);
      return emojiStore.getState().byServer[serverId] ?? [];
    },
    otherServerEmoji: (currentServerId) => {
      fetchMissing(otherServerIds(currentServerId));
      return otherServersEmojis(currentServerId);
    },
    onCustomEmojiChange: (listener) => {
      const offServers = emojiStore.subscribe((now, before) => now.byServer !== before.byServer && listener());
      const offPersonal = personalEmojiStore.subscribe((now, before) => now.list !== before.list && listener());
      return () => {
        offServers();
        offPersonal();
      };
    },
  });
  setMessageActionSlots({ openReactionPicker });
  setMessageActionSlots({ openForwardDialog, openReportDialog });
  setMessageActionSlots({
    showProfileCard: (userId, position, serverId) =>
      openProfileCard({ user: { id: userId }, serverId, anchor: position.rect ?? null, pointer: position.rect ? null : { x: position.x, y: position.y } }),
  });
  setLayoutSlots({ ProfileCard: ProfileCardHost, UserPanel: UserInfoPanel, ServerProfileDialog: ServerProfileDialogHost });
  // The rail, its menu and its order; screening statuses for the gate.
  setLayoutSlots({ ServerRail: ServerList, ServerMenuItems });
  setHomeSources({ railOrder, ServerDiscovery });
  setServerHooks({
    fetchScreeningStatuses: ScreeningActions.bulkCheck,
    setScreeningAccepted: (serverId) => ScreeningActions.setStatus(serverId, "accepted"),
    removePendingScreening: ScreeningActions.removePending,
  });
  setBodyHooks({ startScreening: (s) => s.screeningRequired && ScreeningActions.setStatus(s.serverId, "pending_acceptance") });
  setRailHooks({
    conversations: () => railConversations(getFriendState().conversations),
    subscribeConversations: (fn) => friendState.subscribe((now, before) => {
      if (now.conversations !== before.conversations) fn();
    }),
    deleteConversation: deleteDmConversation,
    openServerProfile: (serverId) => {
      const server = getServerState().servers.find((x) => x.id === serverId);
      openServerProfile({ serverId, serverName: server?.name ?? null, serverIcon: server?.icon ?? null });
    },
    fetchProfile: async (userId) => {
      const p = await fetchUserProfile(userId);
      return { name: (p.displayName as string | undefined) ?? null, username: (p.username as string | undefined) ?? null, avatarUrl: (p.avatarUrl as string | undefined) ?? null };
    },
  });
  startRailOrder();
  setChatOverlaySources({ emojiUrl: (emojiId) => customEmojiUrl(emojiId) });
  setMessageHooks({ updateConversationPreview: updateConversationLastMessage });
  setMessageHooks({ blockedByReceiver: markDmBlockedBy });
  setMessageHooks({
    authorRelation: (userId) => ({ blocked: getDmBlockState(userId) === "blocked_by_me", friend: getFriendState().friends.some((f) => f.otherUserId === userId) }),
    subscribeAuthorRelations: (onChange) =>
      friendState.subscribe((now, before) => {
        if (now.friends !== before.friends || now.blockedUsers !== before.blockedUsers) onChange();
      }),
    needFriends: () => {
      const userId = authState.getState().user?.id ?? null;
      if (!userId || friendsLoadedFor === userId) return;
      friendsLoadedFor = userId;
      void getFriends();
    },
  });
  setComposerHooks({
    friends: () => getFriendState().friends.map((f) => ({ id: f.otherUserId, username: f.details.username ?? "", name: f.details.name ?? null, avatarUrl: f.details.avatarUrl ?? null })),
  });
  setChatOverlaySources({
    conversations: () => overlayConversations(getFriendState().conversations),
    subscribeConversations: (fn) => friendState.subscribe((now, before) => {
      if (now.conversations !== before.conversations) fn();
    }),
  });
  setFriendHooks({
    // A conversation deleted here or elsewhere: nothing unread, read up to now, no cached messages.
    forgetConversation: (peer) => {
      UnreadActions.clearDmUnreadCount(peer);
      UnreadActions.setLastReadAt(peer, new Date().toISOString());
      messageStore.removeBuffer(peer);
    },
    queryClient: () => eventRouter.getContext().queryClient,
  });
  // The full-screen conversation list loads the conversation page ahead of a tap.
  setHomeSources({ preloadDmPage: () => void import("../social/dm/DirectMessage").catch(() => {}) });
  setRootSlots({ TitleStrip, Layout: AppLayout, ModalStack: ModalHost, ContextMenu: ContextMenuHost, TooltipLayer, LinkDialog });
  setRootSlots({ IntegrationOverlays: IntegrationSetupPrompt, MatchRecapOverlay: RecapShareHost });
  setUserPanelSlots({ CallExtras: SquadBoard });
  registerEmbedCard("play_invite", PlayInviteCard);
  registerEmbedCard("game_recap", GameRecapCard);
  setIntegrationHooks({
    featureStarters: [
      () => void startStatusFeature(),
      () => void startRecapsFeature(),
      () => void startSquadFeature(),
    ],
    stopSharingSquadState,
    rememberedDestinationLabel: (id) => {
      const d = getRememberedDestination(id);
      return d ? destinationLabel(d) : null;
    },
    forgetDestination: (id) => rememberDestination(id, null),
  });
  setTabContent("games", lazy(() => import("../games/IntegrationsTab")));
  // The updater's indicator, its roll-out overlay over the boot splash, and the About tab.
  setLayoutSlots({ UpdateIndicator });
  setRootSlots({ UpdateOverlay: AppUpdateOverlay });
  setUpdateHooks({ showSplash, hideSplash });
  setTabContent("about", AboutTab);
  // The servers area gives the strip its names and counts; friends, conversations, the
  // workspace and the notification permission keep their neutral defaults until their areas land.
  setLayoutHooks({
    getServers: () => getServerState().servers,
    subscribeServers: (fn) => serverStoreState.subscribe((now, before) => {
      if (now.servers !== before.servers) fn();
    }),
    getFriends: () => layoutFriends(getFriendState().friends),
    pendingFriendRequests: () => getFriendState().pendingRequests.length,
    getConversations: () => layoutConversations(getFriendState().conversations),
    loadConversations: loadConversationPage,
    subscribeSocial: (fn) => friendState.subscribe((now, before) => {
      if (now.conversations !== before.conversations || now.friends !== before.friends || now.pendingRequests !== before.pendingRequests) fn();
    }),
    searchConversations,
    deleteConversation: deleteDmConversation,
    getCounts: countSource,
    subscribeCounts: (fn) => {
      let seen = countSource();
      return serverStoreState.subscribe(() => {
        const now = countSource();
        if (now === seen) return;
        seen = now;
        fn();
      });
    },
  });
  setRootHooks({
    getUnreadTotals: unreadTotals,
    subscribeUnread: (fn) => serverStoreState.subscribe((now, before) => {
      if (now.unreadCounts !== before.unreadCounts || now.dmUnreadCounts !== before.dmUnreadCounts) fn();
    }),
    // Once per session, before the session's counts arrive. When they arrived first (a fast
    // gateway), they are this session's, and clearing them would show a wrong zero.
    resetUnread: () => {
      if (!getServerState().readStatesHydrated) resetReadState();
    },
    markChannelAsRead: (channelId) => void markChannelAsRead(channelId),
    fetchSavedMessages: () => fetchSaved(true),
    getServers: () => switcherServers(getServerState().servers),
    subscribeServers: (fn) => serverStoreState.subscribe((now, before) => {
      if (now.servers !== before.servers) fn();
    }),
    getChannelMap: () => switcherChannels(getServerState().serverChannels),
    getFriends: () => switcherFriends(getFriendState().friends),
    loadBlockedUsers: async () => {
      const r = await getBlockedUsers();
      if (!r.success) throw new Error(r.error);
    },
    clearServerData: resetServerArea,
    clearCachedMessages: () => {
      messageStore.clearAllMessages();
      resetReadState();
    },
    startChatOverlayFeed: () => void startChatOverlay(),
    startActivityDetection,
    startGameIntegrations: () => void startGameIntegrations(),
    stopActivityDetection,
    stopChatOverlayFeed: stopChatOverlay,
    restoreTheme: loadActiveTheme,
    setNavigationFunction,
    joinServerByInvite: async (serverId) => {
      const res = await joinServerByInvite(serverId, true);
      if (res && res.success === false) throw new Error(res.error);
    },
  });
  setSettingsHooks({ setActivityDetectionEnabled });
  setComposerHooks({ getPlayingGame, onPlayingGameChange: subscribePlayingGame });
  setIntegrationHooks({ clearRichActivity: () => setRichActivity(null) });
  setStatusHooks({ setRichActivity });
  wireNotifications();
  if (TEST_HOOKS) {
    registerTestHook("dialogs", { openConfirmDialog, openPromptDialog, showAlert, showToast });
    registerSessionTestHooks();
    registerGatewayTestHooks();
    registerServerTestHooks();
    registerMessageTestHooks();
    registerThemeTestHooks();
    registerLayoutTestHooks();
    registerSendTestHooks();
    registerSearchTestHooks();
    registerPinTestHooks();
    registerExpressionTestHooks();
    registerSocialTestHooks();
    registerFriendTestHooks();
    registerProfileTestHooks();
    registerChannelToolsTestHooks();
    registerIntegrationTestHooks(registerTestHook);
  }
}
