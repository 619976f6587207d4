// The direct-message sidebar: search, the fixed entries, then the conversations, paged.
import { useCallback, useEffect, useRef, useState, useSyncExternalStore, type MouseEvent } from "react";
import { Link, useLocation, useNavigate } from "react-router";
import { useLingui } from "@lingui/react/macro";
import { useAuthState } from "../../core/session/authState";
import { isDeveloperMode } from "../../core/developerMode";
import { createLogger } from "../../core/logger";
import { openConfirmDialog, showErrorToast, showSuccessToast, showToast } from "../../ui/dialogs";
import { MenuItem, openContextMenu } from "../../ui/overlays";
import { initials, nameHue } from "../../ui/nameHue";
import { layoutHooks, layoutSlots, type DmSearchResult, type LayoutConversation, type LayoutUser } from "./layoutHooks";
import { generatedAvatar, offerDmDrag, pictureUrl, resolveStatus, usePresence } from "../../social";
import { FallbackPicture } from "../../ui/FallbackPicture";
import { conversationRoute, dmBadge, messageAge, nearEnd, PAGE_SIZE } from "./dmRows";
import { CloseIcon } from "../../ui/icons";
import { EmojiText } from "../../ui/emoji";
import "./dmSidebar.css";

const log = createLogger("DmSidebar");
const SEARCH_DELAY_MS = 300;

function Avatar({ user, size = 32 }: { user?: LayoutUser | null; size?: number }) {
  const name = user?.displayName || user?.username || "";
  // The presence map decides, as in every other view; the conversation's own copy only stands in
  // for a person the map does not know yet.
  const entry = usePresence(user?.id ?? null);
  const status = user?.status || entry ? resolveStatus(entry, user?.status ? { statusType: user.status } : undefined) : null;
  return (
    <span className="dm-avatar" data-status={status ?? undefined} style={{ width: size, height: size, background: `hsl(${nameHue(name)} 45% 40%)` }}>
      {/* Without a picture, the generated one of the person's id that every other view shows. */}
      <FallbackPicture src={pictureUrl(user?.avatarUrl)} fallback={user?.id ? <img src={generatedAvatar(user.id)} alt="" draggable={false} /> : initials(name)} />
      {status && <span className={`dm-status dm-status-${status}`} aria-hidden="true" />}
    </span>
  );
}

function useSocial() {
  useSyncExternalStore(layoutHooks.subscribeSocial, () => layoutHooks.getConversations());
  return useSyncExternalStore(layoutHooks.subscribeCounts, layoutHooks.getCounts);
}


function ConversationRow({ c, narrow }: { c: LayoutConversation; narrow: boolean }) {
  const { t } = useLingui();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const me = useAuthState((s) => s.user?.id ?? null);
  const counts = useSocial();
  const unread = Math.max(0, counts.dmUnreadCounts[c.userId] ?? 0);
  const badge = dmBadge(unread);
  const route = conversationRoute(c);
  const name = c.user?.displayName || c.user?.username || t`Unknown`;
  const last = c.lastMessage;
  const preview = last ? (last.authorId === me ? t`You: ${last.content}` : last.content) : "";
  const age = !badge && last ? messageAge(new Date(last.createdAt)) : "";
  const active = pathname === route || pathname === `/dm/${encodeURIComponent(c.userId)}`;

  const remove = async () => {
    const yes = await openConfirmDialog({
      title: t`Delete Conversation`,
      body: t`Are you sure you want to delete this conversation? This will only remove it from your side.`,
      confirmLabel: t`Delete`,
      destructive: true,
    });
    if (!yes) return;
    const res = await layoutHooks.deleteConversation(c.userId).catch((e: unknown) => ({ success: false, error: String(e) }));
    if (!res.success) {
      showErrorToast(t`Failed to remove conversation`);
      return;
    }
    showSuccessToast(t`Conversation removed`);
    if (active) void navigate("/");
  };

  const menu = (e: MouseEvent) =>
    openContextMenu(e, () => (
      <>
        {!narrow && <MenuItem onSelect={() => layoutHooks.openInSplit(route)}>{t`Open in split view`}</MenuItem>}
        <MenuItem danger onSelect={() => void remove()}>
          {t`Delete Conversation`}
        </MenuItem>
        {isDeveloperMode() && (
          <MenuItem
            onSelect={() =>
              void navigator.clipboard.writeText(c.userId).then(
                () => showToast(t`User ID copied`),
                () => showToast(c.userId, "info"),
              )
            }
          >
            {t`Copy User ID`}
          </MenuItem>
        )}
      </>
    ));

  return (
    <Link
      to={route}
      className={`dm-row${active ? " dm-row-active" : ""}${badge ? " dm-row-unread" : ""}`}
      data-user-id={c.userId}
      draggable
      onDragStart={(e) => offerDmDrag(e, c.userId)}
      onMouseEnter={() => layoutHooks.preloadConversationScreen()}
      onContextMenu={menu}
      onClick={(e) => {
        if ((e.ctrlKey || e.metaKey) && !narrow) {
          e.preventDefault();
          layoutHooks.openInSplit(route);
        }
      }}
    >
      <Avatar user={c.user} />
      <span className="dm-row-text">
        <span className="dm-row-name">
          <EmojiText text={name} />
        </span>
        {preview && (
          <span className="dm-row-preview">
            <EmojiText text={preview} />
          </span>
        )}
      </span>
      {badge ? <span className="count-badge dm-row-badge">{badge}</span> : age && <span className="dm-row-age">{age}</span>}
    </Link>
  );
}

function SearchResults({ query, result, busy }: { query: string; result: DmSearchResult | null; busy: boolean }) {
  const { t } = useLingui();
  if (busy) return <div className="dm-spinner" role="status" />;
  if (!result || (result.people.length === 0 && result.messages.length === 0)) return <div className="dm-empty">{t`No results found`}</div>;
  return (
    <div className="dm-results" data-query={query}>
      {result.people.length > 0 && (
        <>
          <div className="dm-heading">{t`People`}</div>
          {result.people.map((u) => (
            <Link key={u.id} to={conversationRoute({ userId: u.id, user: u })} className="dm-row">
              <Avatar user={u} />
              <span className="dm-row-name"><EmojiText text={u.displayName || u.username || t`Unknown`} /></span>
            </Link>
          ))}
        </>
      )}
      {result.messages.length > 0 && (
        <>
          <div className="dm-heading">{t`Messages`}</div>
          {result.messages.map((m) => (
            <Link key={m.conversation.userId} to={conversationRoute(m.conversation, m.firstMatch.id)} className="dm-row dm-match">
              <Avatar user={m.conversation.user} />
              <span className="dm-row-text">
                <span className="dm-row-name"><EmojiText text={m.conversation.user?.displayName || m.conversation.user?.username || t`Unknown`} /></span>
                <span className="dm-row-count">{m.matchCount === 1 ? t`1 match` : t`${m.matchCount} matches`}</span>
                <span className="dm-row-preview">{m.firstMatch.preview}</span>
              </span>
            </Link>
          ))}
        </>
      )}
    </div>
  );
}

// The list is the conversation store's (new messages reorder it); this only pages it in.
function useConversationPages() {
  const list = useSyncExternalStore(layoutHooks.subscribeSocial, () => layoutHooks.getConversations());
  const [hasMore, setHasMore] = useState(true);
  const [loading, setLoading] = useState(false);
  const [first, setFirst] = useState(true);
  const busy = useRef(false);
  const loadMore = useCallback(async () => {
    if (busy.current) return;
    busy.current = true;
    setLoading(true);
    try {
      const page = await layoutHooks.loadConversations(first ? 0 : layoutHooks.getConversations().length, PAGE_SIZE);
      setHasMore(page.hasMore);
    } catch (e) {
      log.warn("Loading conversations failed:", e);
      setHasMore(false);
    } finally {
      busy.current = false;
      setLoading(false);
      setFirst(false);
    }
  }, [first]);
  return { list, hasMore, loading, first, loadMore };
}

export function DmSidebar({ narrow }: { narrow: boolean }) {
  const { t } = useLingui();
  const [query, setQuery] = useState("");
  const [result, setResult] = useState<DmSearchResult | null>(null);
  const [searching, setSearching] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const pages = useConversationPages();
  const { loadMore } = pages;
  useSocial();

  useEffect(() => {
    if (pages.first) void loadMore();
  }, [pages.first, loadMore]);

  useEffect(() => {
    const q = query.trim();
    if (!q) {
      setResult(null);
      setSearching(false);
      return;
    }
    // One search after the typing pauses; a newer query drops the older answer.
    let live = true;
    setSearching(true);
    const timer = setTimeout(() => {
      layoutHooks
        .searchConversations(q)
        .then(
          (r) => live && setResult(r),
          (e: unknown) => {
            log.error("DM search error:", e);
            if (live) setResult(null);
          },
        )
        .finally(() => live && setSearching(false));
    }, SEARCH_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [query]);

  const onScroll = (e: React.UIEvent<HTMLElement>) => {
    if (pages.hasMore && !pages.loading && nearEnd(e.currentTarget)) void loadMore();
  };
  const requests = layoutHooks.pendingFriendRequests();
  const inbox = useSyncExternalStore(layoutHooks.subscribeInbox, layoutHooks.inboxUnread);

  return (
    <nav className="dm-sidebar" aria-label={t`Direct Messages`}>
      <div className="dm-search">
        <input ref={input} value={query} placeholder={t`Find or start a conversation`} aria-label={t`Find or start a conversation`} onChange={(e) => setQuery(e.target.value)} />
        {query && (
          <button type="button" className="dm-search-clear" aria-label={t`Clear search`} onClick={() => setQuery("")}>
            <CloseIcon />
          </button>
        )}
      </div>
      <div className="dm-scroll" onScroll={onScroll}>
        {query.trim() ? (
          <SearchResults query={query} result={result} busy={searching} />
        ) : (
          <>
            <div className="dm-entries">
              <Link to="/dashboard" className="dm-entry">{t`Home`}</Link>
              <Link to="/dashboard?view=friends" className="dm-entry">
                {t`Friends`}
                {requests > 0 && <span className="count-badge dm-row-badge">{requests}</span>}
              </Link>
              <Link to="/notifications" className="dm-entry">
                {t`Notifications`}
                {inbox > 0 && <span className="count-badge dm-row-badge">{inbox}</span>}
              </Link>
              <Link to="/saved-messages" className="dm-entry">{t`Saved Messages`}</Link>
              <Link to="/dashboard?view=discover" className="dm-entry">{t`Discover`}</Link>
            </div>
            <div className="dm-heading dm-heading-row">
              <span>{t`Direct Messages`}</span>
              <button type="button" className="dm-create" aria-label={t`Create DM`} data-tip={t`Create DM`} onClick={() => input.current?.focus()}>
                +
              </button>
            </div>
            {pages.first && pages.loading ? (
              <div className="dm-spinner" role="status" />
            ) : pages.list.length === 0 ? (
              <div className="dm-empty">{t`No conversations yet`}</div>
            ) : (
              pages.list.map((c) => (
                <ConversationRow key={c.userId} c={c} narrow={narrow} />
              ))
            )}
          </>
        )}
      </div>
      <layoutSlots.UserPanel />
    </nav>
  );
}
