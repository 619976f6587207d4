// Narrow windows: the "Chats" list in place of the home page, and the full-screen
// "Direct Messages" list that `showDmList=true` opens, both over the conversation store.
import { useEffect, useRef, useState, type MouseEvent } from "react";
import { Link, useNavigate } from "react-router";
import { useLingui } from "@lingui/react/macro";
import { showErrorToast, showSuccessToast } from "../../ui/dialogs";
import { openModal, placeMenu, useMenuDismiss } from "../../ui/overlays";
import { toPlainText } from "../../messages";
import { useServerStore } from "../../servers";
import { getActiveDmUserId } from "../activeDm";
import { deleteDmConversation, useFriendStore } from "../friendState";
import type { DmConversation } from "../friendTypes";
import { useConversationsQuery } from "../relationshipQueries";
import { UserAvatar } from "../UserAvatar";
import { capCount, chatTime, dmPath } from "./homeModel";
import { homeSources } from "./homeSources";
import { SearchDialog } from "./SearchDialog";
import { EmojiText } from "../../ui/emoji";

export const CHAT_MENU_SIZE = { width: 212, height: 56 };
const NEAR_END_PX = 200;

function ConversationRow({ c, emptyPreview, onOpen, onMenu }: { c: DmConversation; emptyPreview: string; onOpen?: () => void; onMenu?: (e: MouseEvent, c: DmConversation) => void }) {
  const { t, i18n } = useLingui();
  const unread = useServerStore((s) => s.dmUnreadCounts[c.otherUserId] ?? 0);
  const u = c.otherUser;
  const name = u.name || u.username || t`Unknown User`;
  return (
    <Link
      to={dmPath({ id: c.otherUserId, username: u.username })}
      className={`chat-row${unread > 0 ? " chat-row-unread" : ""}`}
      data-user-id={c.otherUserId}
      onClick={onOpen}
      onContextMenu={onMenu ? (e) => onMenu(e, c) : undefined}
    >
      <UserAvatar user={{ id: c.otherUserId, avatarUrl: u.avatarUrl, name, statusType: u.statusType, isOnline: u.isOnline }} showStatus />
      <span className="chat-row-text">
        <span className="chat-row-top">
          <span className="chat-row-name"><EmojiText text={name} /></span>
          <span className="chat-row-time">{chatTime(c.lastMessageAt, i18n.locale)}</span>
        </span>
        <span className="chat-row-bottom">
          <span className="chat-row-preview">{(c.lastMessageContent && toPlainText(c.lastMessageContent)) || emptyPreview}</span>
          {unread > 0 && <span className="count-badge chat-row-badge">{capCount(unread, 9)}</span>}
        </span>
      </span>
    </Link>
  );
}

/** The store's conversations, paged in from the query as the list nears its end. */
function useConversationList() {
  const q = useConversationsQuery();
  const list = useFriendStore((s) => s.conversations);
  const onScroll = (e: React.UIEvent<HTMLElement>) => {
    const el = e.currentTarget;
    if (q.hasNextPage && !q.isFetchingNextPage && el.scrollHeight - el.scrollTop - el.clientHeight <= NEAR_END_PX) void q.fetchNextPage();
  };
  return { list, loading: q.isPending, onScroll };
}

function ChatMenu({ at, onClose, onDelete }: { at: { x: number; y: number }; onClose: () => void; onDelete: () => void }) {
  const { t } = useLingui();
  const ref = useRef<HTMLDivElement>(null);
  useMenuDismiss(ref, true, onClose, true);
  const { left, top } = placeMenu(at.x, at.y, CHAT_MENU_SIZE);
  return (
    <div ref={ref} className="chat-menu" role="menu" style={{ left, top, width: CHAT_MENU_SIZE.width, minHeight: CHAT_MENU_SIZE.height }}>
      <button
        type="button"
        role="menuitem"
        className="menu-item menu-item-danger"
        onClick={() => {
          onClose();
          onDelete();
        }}
      >
        {t`Delete Conversation`}
      </button>
    </div>
  );
}

export function ChatsList() {
  const { t } = useLingui();
  const navigate = useNavigate();
  const { list, loading, onScroll } = useConversationList();
  const [menu, setMenu] = useState<{ x: number; y: number; c: DmConversation } | null>(null);

  // Deleted at once, without asking: the conversation comes back with its next message.
  const remove = async (c: DmConversation) => {
    const r = await deleteDmConversation(c.otherUserId);
    if (!r.success) return showErrorToast(t`Failed to delete conversation`);
    showSuccessToast(t`Conversation deleted`);
    if (getActiveDmUserId() === c.otherUserId) void navigate("/dashboard");
  };

  return (
    <div className="chats">
      <header className="chats-header">
        <h1>{t`Chats`}</h1>
        <button type="button" className="chats-action" onClick={() => void navigate("/dashboard?view=friends")}>
          {t`New message`}
        </button>
      </header>
      <button type="button" className="chats-search" onClick={() => openModal(SearchDialog)}>
        {t`Find or search a conversation`}
      </button>
      <div className="chats-list" onScroll={onScroll}>
        {loading && list.length === 0 ? (
          <p className="chats-loading" role="status">{t`Loading conversations...`}</p>
        ) : list.length === 0 ? (
          <div className="fv-empty">
            <h3>{t`It's quiet in here`}</h3>
            <p>{t`Start a conversation with someone from your squad`}</p>
            <button type="button" className="fv-action fv-primary" onClick={() => void navigate("/dashboard?view=friends")}>
              {t`Find Friends`}
            </button>
          </div>
        ) : (
          list.map((c) => (
            <ConversationRow
              key={c.otherUserId}
              c={c}
              emptyPreview={t`Start a conversation`}
              onMenu={(e, row) => {
                e.preventDefault();
                setMenu({ x: e.clientX, y: e.clientY, c: row });
              }}
            />
          ))
        )}
      </div>
      {menu && <ChatMenu at={menu} onClose={() => setMenu(null)} onDelete={() => void remove(menu.c)} />}
    </div>
  );
}

export function DmListScreen({ onClose }: { onClose: () => void }) {
  const { t } = useLingui();
  const { list, loading, onScroll } = useConversationList();
  const dmUnread = useServerStore((s) => s.dmUnreadCounts);
  const total = Object.values(dmUnread).reduce((sum, n) => sum + (n > 0 ? n : 0), 0);
  useEffect(() => homeSources.preloadDmPage(), []);
  return (
    <div className="dm-list-screen" role="dialog" aria-label={t`Direct Messages`}>
      <header className="dm-list-header">
        <button type="button" className="chats-action" onClick={onClose}>
          {t`Back`}
        </button>
        <h1>{t`Direct Messages`}</h1>
        {total > 0 && <span className="count-badge dm-list-total">{capCount(total)}</span>}
      </header>
      <div className="chats-list" onScroll={onScroll}>
        {loading && list.length === 0 ? (
          <p className="chats-loading" role="status">{t`Loading conversations...`}</p>
        ) : list.length === 0 ? (
          <div className="fv-empty">
            <h3>{t`No messages yet`}</h3>
            <p>{t`Start a conversation with a friend from your friends list`}</p>
          </div>
        ) : (
          list.map((c) => <ConversationRow key={c.otherUserId} c={c} emptyPreview={t`No messages yet`} onOpen={onClose} />)
        )}
      </div>
      <nav className="dm-list-bar" aria-label={t`Main`}>
        <Link to="/dashboard" className="dm-list-bar-item" onClick={onClose}>
          {t`Home`}
        </Link>
        <span className="dm-list-bar-item dm-list-bar-current" aria-current="page">
          {t`Messages`}
          {total > 0 && <span className="count-badge">{capCount(total, 9)}</span>}
        </span>
        <Link to="/settings" className="dm-list-bar-item" onClick={onClose}>
          {t`You`}
        </Link>
      </nav>
    </div>
  );
}
