// One conversation's window of messages. Every item stays mounted (the window is capped at
// 200 messages); off-screen groups skip layout and paint through content-visibility.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useLingui } from "@lingui/react/macro";
import { useInRouterContext, useLocation } from "react-router";
import { useAuthState } from "../../core/session/authState";
import { useServerStore } from "../../servers";
import { flushChannelAck, unreadEntryMarkers } from "../unread/unreadActions";
import { fetchInitialMessages, jumpToMessageFetch } from "../store/messageFetch";
import { markViewing } from "../store/messageActions";
import { useLoadingState, useMessages } from "../store/views";
import type { Message } from "../store/types";
import { buildListItems, firstUnreadId, type EntryMarker } from "./items";
import { SCROLL_TO_MESSAGE_EVENT, type ScrollToMessageDetail } from "./jump";
import { ReactionPickerHost } from "../emoji/ReactionPicker";
import { toggleReaction } from "./useMessageOperations";
import { ListContext, type ConversationRef, type ListContextValue, type MessageHandlers } from "./listContext";
import { MessageGroup } from "./MessageGroup";
import { PlaceholderRows } from "./PlaceholderRows";
import { BOTTOM_OFFSET, TOP_OFFSET } from "./placeholders";
import { formatDayLabel } from "./timeLabels";
import type { ListItem } from "./types";
import { useProfileCard } from "./useProfileCard";
import { useScrollManagement } from "./useScrollManagement";
import "./messageList.css";

export const HIGHLIGHT_MS = 2000;
export const JUMP_RETRY_MS = 50;
export const JUMP_RETRIES = 60;
export const JUMP_REPEAT_MS = 3000;
export const LINK_RETRY_MS = 300;
export const LINK_TRIES = 3;
const KEPT_ROWS = 100;

/** What the banners around the list need from it. */
export type ListBannerState = {
  conversation: ConversationRef;
  isAtBottom: boolean;
  arrivedWhileAway: boolean;
  hasNewer: boolean;
  isLoadingNewer: boolean;
  scrollToBottom: () => void;
  clearArrivals: () => void;
  /** The channel's unread entry marker while it is shown, with its first unread message. */
  unread: { count: number; first: Message } | null;
  dropUnread: () => void;
};

export type VirtualMessageListProps = {
  conversation: ConversationRef;
  handlers: MessageHandlers;
  /** Banners drawn over the list (the channel view's unread and older-messages bars). */
  banners?: (state: ListBannerState) => ReactNode;
  /** What the top of a fully loaded history shows instead of the plain start line. */
  start?: ReactNode;
  /** Opens the profile card of a clicked name or avatar instead of the default card. */
  openProfileCard?: (userId: string, anchor?: Element | null) => void;
  /** Called once a `?msg=` link was followed, with whether its message was found. */
  onLinkedJump?: (messageId: string, found: boolean) => void;
};

// Markers the reader has finished with (read to the bottom, or marked read). A new visit
// captures a new marker object, so the set never needs clearing.
const droppedMarkers = new WeakSet<EntryMarker>();

function useSearch(): string {
  // The list also sits in views outside the router (docked panes).
  const inRouter = useInRouterContext();
  return inRouter ? useLocation().search : window.location.search;
}

function useEntryMarker(conversation: ConversationRef): EntryMarker | null {
  // The marker is taken when the channel becomes the current one.
  const current = useServerStore((s) => s.currentChannel?.id ?? null);
  const id = conversation.isDM ? null : conversation.channelId;
  return useMemo(() => (id && current === id ? (unreadEntryMarkers()[id] ?? null) : null), [id, current]);
}

export function VirtualMessageList({ conversation, handlers, banners, start, openProfileCard: openCard, onLinkedJump }: VirtualMessageListProps) {
  const { t } = useLingui();
  const { key, isDM } = conversation;
  const messages = useMessages(key);
  const loading = useLoadingState(key);
  const currentUserId = useAuthState((s) => s.user?.id ?? null);
  const defaultCard = useProfileCard(conversation.serverId).openProfileCard;
  const openProfileCard = openCard ?? defaultCard;
  const linkedJumpDone = useRef(onLinkedJump);
  linkedJumpDone.current = onLinkedJump;
  const scrollerRef = useRef<HTMLDivElement | null>(null);
  const contentRef = useRef<HTMLDivElement | null>(null);

  const marker = useEntryMarker(conversation);
  const [, setDropTick] = useState(0);
  const unreadId = useMemo(() => firstUnreadId(messages, marker), [messages, marker]);
  const previous = useRef<ListItem[] | null>(null);
  const items = useMemo(() => {
    const next = buildListItems(messages, { hasNewer: loading.hasNewer, unreadId, previous: previous.current });
    previous.current = next;
    return next;
  }, [messages, loading.hasNewer, unreadId]);

  const dropUnread = useCallback(() => {
    if (marker && !droppedMarkers.has(marker)) {
      droppedMarkers.add(marker);
      setDropTick((n) => n + 1);
    }
  }, [marker]);

  const scroll = useScrollManagement({
    scrollerRef,
    contentRef,
    conversationKey: key,
    items,
    messageCount: messages.length,
    lastMessageId: messages.at(-1)?.id ?? null,
    loading,
    hasDivider: !!unreadId,
    onReachBottom: dropUnread,
  });

  // --- Viewing mark and the channel's acknowledgement ---

  useEffect(() => {
    const release = markViewing(key, isDM);
    void fetchInitialMessages(key, isDM);
    return () => {
      release();
      if (!isDM) flushChannelAck(key);
    };
  }, [key, isDM]);

  // --- Rows, jumps and the highlight ---

  const rows = useRef(new Map<string, HTMLElement>());
  const registerRow = useCallback((id: string, el: HTMLElement | null) => {
    const kept = rows.current;
    if (!el) {
      if (kept.get(id)?.isConnected === false) kept.delete(id);
      return;
    }
    kept.delete(id);
    kept.set(id, el);
    if (kept.size > KEPT_ROWS) kept.delete(kept.keys().next().value!);
  }, []);

  const findRow = useCallback((id: string): HTMLElement | null => {
    const kept = rows.current.get(id);
    if (kept?.isConnected) return kept;
    return scrollerRef.current?.querySelector<HTMLElement>(`[data-message-id="${CSS.escape(id)}"]`) ?? null;
  }, []);

  const [highlightedId, setHighlightedId] = useState<string | null>(null);
  const highlightTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const jumpTo = useCallback(
    (id: string): boolean => {
      const el = findRow(id);
      if (!el) return false;
      scroll.centerOn(el);
      setHighlightedId(id);
      if (highlightTimer.current) clearTimeout(highlightTimer.current);
      highlightTimer.current = setTimeout(() => setHighlightedId(null), HIGHLIGHT_MS);
      return true;
    },
    [findRow, scroll.centerOn],
  );
  useEffect(() => () => void (highlightTimer.current && clearTimeout(highlightTimer.current)), []);

  // Search results, reply lines and handlers ask for a message through a window event.
  useEffect(() => {
    let last: { id: string; at: number } | null = null;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const onJump = (e: Event) => {
      const d = (e as CustomEvent<ScrollToMessageDetail>).detail;
      if (!d?.messageId || (d.channelId !== key && d.channelId !== conversation.channelId)) return;
      const now = Date.now();
      if (last && last.id === d.messageId && now - last.at < JUMP_REPEAT_MS) return;
      last = { id: d.messageId, at: now };
      if (timer) clearTimeout(timer);
      let tries = 0;
      const attempt = () => {
        timer = null;
        if (jumpTo(d.messageId) || ++tries >= JUMP_RETRIES) return;
        timer = setTimeout(attempt, JUMP_RETRY_MS);
      };
      attempt();
    };
    window.addEventListener(SCROLL_TO_MESSAGE_EVENT, onJump);
    return () => {
      window.removeEventListener(SCROLL_TO_MESSAGE_EVENT, onJump);
      if (timer) clearTimeout(timer);
    };
  }, [key, conversation.channelId, jumpTo]);

  // A link to a message (?msg=): after the first page, loading the page around it if needed.
  const search = useSearch();
  const linked = useMemo(() => new URLSearchParams(search).get("msg"), [search]);
  const linkDone = useRef<string | null>(null);
  const alive = useRef(true);
  useEffect(() => () => void (alive.current = false), []);
  useEffect(() => {
    if (!linked || !loading.ready || linkDone.current === linked) return;
    linkDone.current = linked;
    void (async () => {
      let fetched = false;
      for (let i = 0; i < LINK_TRIES && alive.current; i++) {
        if (jumpTo(linked)) return linkedJumpDone.current?.(linked, true);
        if (!fetched) {
          fetched = true;
          await jumpToMessageFetch(key, linked, isDM);
        }
        await new Promise((r) => setTimeout(r, LINK_RETRY_MS));
      }
      if (alive.current) linkedJumpDone.current?.(linked, jumpTo(linked));
    })();
  }, [linked, loading.ready, key, isDM, jumpTo]);

  const ctx = useMemo<ListContextValue>(
    () => ({ conversation, currentUserId, handlers, highlightedId, openProfileCard, registerRow }),
    [conversation, currentUserId, handlers, highlightedId, openProfileCard, registerRow],
  );

  const unread = marker && !droppedMarkers.has(marker) && marker.count > 0 && unreadId ? { count: marker.count, first: messages.find((m) => m.id === unreadId)! } : null;
  const bannerState: ListBannerState = {
    conversation,
    isAtBottom: scroll.isAtBottom,
    arrivedWhileAway: scroll.arrivedWhileAway,
    hasNewer: loading.hasNewer,
    isLoadingNewer: loading.isLoadingNewer,
    scrollToBottom: () => scroll.scrollToBottom(true),
    clearArrivals: scroll.clearArrivals,
    unread,
    dropUnread,
  };

  const failed = !!loading.fetchError && messages.length === 0;
  return (
    <ListContext.Provider value={ctx}>
      <div className="message-list" data-conversation={key}>
        {banners?.(bannerState)}
        {failed ? (
          <div className="message-list-error" role="alert">
            <div className="message-list-error-title">{t`Error loading messages`}</div>
            <div className="message-list-error-text">{loading.fetchError}</div>
            <button type="button" className="message-list-retry" onClick={() => void fetchInitialMessages(key, isDM)}>
              {t`Try Again`}
            </button>
          </div>
        ) : (
          <div className="message-list-scroller" ref={scrollerRef} onScroll={scroll.onScroll} data-conversation={key} data-highlighted-id={highlightedId ?? undefined}>
            <div className="message-list-content" ref={contentRef}>
              {items.map((item) => (
                <Item key={item.key} item={item} conversation={conversation} start={start} ready={loading.ready} hasMore={loading.hasMore} loadingNewer={loading.isLoadingNewer} topRef={scroll.topSentinelRef} bottomRef={scroll.bottomSentinelRef} />
              ))}
            </div>
          </div>
        )}
        <ReactionPickerHost conversationKey={key} serverId={conversation.serverId} onReact={(messageId, emoji) => void toggleReaction(conversation, messageId, emoji, false)} />
      </div>
    </ListContext.Provider>
  );
}

type ItemProps = {
  item: ListItem;
  start?: ReactNode;
  conversation: ConversationRef;
  ready: boolean;
  hasMore: boolean;
  loadingNewer: boolean;
  topRef: (el: HTMLElement | null) => void;
  bottomRef: (el: HTMLElement | null) => void;
};

function Item({ item, conversation, start, ready, hasMore, loadingNewer, topRef, bottomRef }: ItemProps) {
  const { t } = useLingui();
  const common = { "data-item-key": item.key, "data-item-type": item.type };
  switch (item.type) {
    case "load-more":
      return (
        <div {...common} ref={topRef} className="message-list-item message-list-start">
          {!ready || hasMore ? <PlaceholderRows count={6} offset={TOP_OFFSET} /> : (start ?? <ListStart conversation={conversation} />)}
        </div>
      );
    case "load-more-newer":
      return (
        <div {...common} ref={bottomRef} className="message-list-item message-list-end">
          {loadingNewer ? <PlaceholderRows count={4} offset={BOTTOM_OFFSET} /> : <div className="message-list-newer-hint">{t`Scroll for newer messages`}</div>}
        </div>
      );
    case "date":
      return (
        <div {...common} className="message-list-item message-date" role="separator">
          <span className="message-date-label">{formatDayLabel(item.date)}</span>
        </div>
      );
    case "unread-divider":
      return (
        <div {...common} className="message-list-item message-unread-divider" role="separator">
          <span className="message-unread-tag">{t`NEW`}</span>
        </div>
      );
    case "group":
      return (
        <div {...common} className="message-list-item message-list-group">
          <MessageGroup group={item.group} />
        </div>
      );
  }
}

function ListStart({ conversation }: { conversation: ConversationRef }) {
  const { t } = useLingui();
  const type = conversation.channelType;
  if (!conversation.isDM && (type === "text" || type === "announcement")) {
    const name = conversation.channelName ?? "";
    return (
      <div className="message-list-intro">
        <div className="message-list-intro-icon" aria-hidden="true">
          {type === "announcement" ? <AnnouncementIcon /> : <HashIcon />}
        </div>
        <h2 className="message-list-intro-title">{t`Welcome to #${name}`}</h2>
        <p className="message-list-intro-text">{t`This is the start of the #${name} channel. Say hi.`}</p>
      </div>
    );
  }
  return <div className="message-list-conversation-start">{t`Start of conversation`}</div>;
}

function HashIcon() {
  return (
    <svg viewBox="0 0 24 24" width="36" height="36" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round">
      <path d="M5 9h14M4 15h14M10 3 8 21M16 3l-2 18" />
    </svg>
  );
}

function AnnouncementIcon() {
  return (
    <svg viewBox="0 0 24 24" width="36" height="36" fill="none" stroke="currentColor" strokeWidth="2" strokeLinejoin="round">
      <path d="M3 10v4h3l6 4V6L6 10H3zM15.5 8.5a5 5 0 0 1 0 7M18.5 6a8.5 8.5 0 0 1 0 12" />
    </svg>
  );
}
