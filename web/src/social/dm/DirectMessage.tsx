// The page of one direct conversation (/dm/:dmId): the peer's header, the messages with the
// friend bar and the composer (or the notice that replaces it), and beside them the peer's
// profile or the conversation's message search.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate, useParams } from "react-router";
import { Trans, useLingui } from "@lingui/react/macro";
import { apiFetch } from "../../core/api/apiFetch";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { requestBanStatus, useIsPlatformBanned } from "../../core/session/platformBan";
import {
  ConversationPane,
  MessageSearchPanel,
  messageStore,
  requestScrollToMessage,
  useBatchReactions,
  useLoadingState,
  useMessages,
  type ConversationRef,
  type ListBannerState,
  type Message,
  type SearchResult,
  type SendParams,
  useLinkedJumpDone,
} from "../../messages";
import { showErrorToast } from "../../ui/dialogs";
import { useIsMobile } from "../../ui/viewport";
import { getDmBlockState, useFriendStore } from "../friendState";
import { openProfileCard, type CardUser } from "../profileCardState";
import { resolveStatus, usePresence } from "../presenceState";
import { useBlockedUsersQuery, useConversationsQuery, useFriendsQuery, useRelationshipStatus } from "../relationshipQueries";
import { STATUS_LABELS } from "../statusLabels";
import { UserAvatar } from "../UserAvatar";
import { DmBanners } from "./DmBanners";
import { DmFriendBar } from "./DmFriendBar";
import { DmProfilePanel } from "./DmProfilePanel";
import { decodeAddress, resolveDmAddress, resolveLocally } from "./dmAddress";
import { offerDmDrag } from "./dmDrag";
import { dmHandlerOverrides, sendDm } from "./dmSend";
import { dmPageHooks } from "./dmPageHooks";
import type { CatalogGame } from "./dmTexts";
import { loadGameCatalog } from "./gameCatalog";
import { openPlayGameDialog, useGameCatalog } from "./PlayGameDialog";
import { reactionBatch, type WindowEdge } from "./reactionBatches";
import { openReportUserDialog } from "./ReportUserDialog";
import { remarkIfNewer, useRecipientManager, type Recipient } from "./useRecipientManager";
import { BackIcon } from "../../ui/icons";
import { EmojiText } from "../../ui/emoji";
import "./dm.css";

export const REMARK_READ_MS = 60_000;
export const WIDE_PANEL_PX = 1100;

// Names already resolved in this page session, lower-cased.
const resolvedNames = new Map<string, string>();

async function lookupUsername(username: string): Promise<string | null> {
  const a = await apiFetch<{ user?: { id?: unknown; $id?: unknown } }>(`${API_ENDPOINTS.USER_PROFILE}?username=${encodeURIComponent(username)}`);
  const id = a?.user?.id ?? a?.user?.$id;
  return typeof id === "string" && id ? id : null;
}

function useKnownPeers() {
  const s = useFriendStore((x) => x);
  return useMemo(
    () => ({
      conversations: s.conversations.map((c) => ({ userId: c.otherUserId, username: c.otherUser.username })),
      friends: s.friends.map((f) => ({ userId: f.otherUserId, username: f.details.username })),
    }),
    [s.conversations, s.friends],
  );
}

/** The peer's id for the address, waiting for the server only when the lists can't tell. */
function useResolvedPeer(raw: string): { peerId: string | null; resolving: boolean } {
  const peers = useKnownPeers();
  const local = useMemo(() => (raw ? resolveLocally(decodeAddress(raw), { memory: resolvedNames, ...peers }) : null), [raw, peers]);
  const [asked, setAsked] = useState<{ raw: string; id: string } | null>(null);
  useEffect(() => {
    if (!raw || local) return;
    let live = true;
    void resolveDmAddress(raw, { memory: resolvedNames, ...peers, lookup: lookupUsername }).then((id) => live && setAsked({ raw, id }));
    return () => void (live = false);
    // The lists only matter before the answer: a later change is read through `local`.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [raw, !!local]);
  const peerId = local ?? (asked?.raw === raw ? asked.id : null);
  return { peerId, resolving: !peerId && !!raw };
}

/** Reactions for the first messages, then for each side as it loads. */
function useReactionBatches(key: string) {
  const messages = useMessages(key);
  const loading = useLoadingState(key);
  const { requestMultipleReactions } = useBatchReactions(key);
  const edge = useRef<WindowEdge | null>(null);
  const side = useRef<"older" | "newer" | null>(null);
  if (loading.isLoadingOlder) side.current = "older";
  else if (loading.isLoadingNewer) side.current = "newer";
  useEffect(() => {
    edge.current = null;
  }, [key]);
  useEffect(() => {
    if (loading.isLoadingOlder || loading.isLoadingNewer) return;
    const ids = messages.filter((m) => !m._optimistic).map((m) => m.id);
    const batch = reactionBatch(edge.current, ids, side.current);
    side.current = null;
    if (ids.length) edge.current = { first: ids[0]!, last: ids[ids.length - 1]! };
    if (batch.length) requestMultipleReactions(batch);
  }, [messages, loading.isLoadingOlder, loading.isLoadingNewer, requestMultipleReactions]);
}

/** Marks the conversation read again every minute while the window is seen and focused. */
function useReadRemark(peerId: string | null) {
  useEffect(() => {
    if (!peerId) return;
    const id = setInterval(() => {
      if (document.visibilityState === "visible" && document.hasFocus()) remarkIfNewer(peerId);
    }, REMARK_READ_MS);
    return () => clearInterval(id);
  }, [peerId]);
}

function rectOf(el: Element | null | undefined) {
  const r = el?.getBoundingClientRect();
  return r ? { left: r.left, top: r.top, width: r.width, height: r.height } : null;
}

export default function DirectMessage({ dmId }: { dmId?: string } = {}) {
  const params = useParams();
  const raw = dmId ?? params.dmId ?? "";
  useFriendsQuery();
  useConversationsQuery();
  useBlockedUsersQuery();
  const { peerId, resolving } = useResolvedPeer(raw);
  const { t } = useLingui();
  if (!peerId)
    return (
      <div className="dm-page dm-page--resolving" role="status">
        {resolving ? t`Loading...` : null}
      </div>
    );
  return <DirectConversation key={peerId} peerId={peerId} />;
}

// Without a game view a started session would open nowhere: no catalogue, no button.
const noGames = async (): Promise<CatalogGame[]> => [];

function DirectConversation({ peerId }: { peerId: string }) {
  const { t } = useLingui();
  const navigate = useNavigate();
  const mobile = useIsMobile();
  const { recipient, userError, messagesError, retryMessages } = useRecipientManager(peerId);
  const status = useRelationshipStatus(peerId).data;
  const blockState = useFriendStore((s) => (void s.blockedUsers, void s.dmBlockedBy, getDmBlockState(peerId)));
  const banned = useIsPlatformBanned(peerId);
  const [panelOpen, setPanelOpen] = useState(() => window.innerWidth > WIDE_PANEL_PX);
  const [searchOpen, setSearchOpen] = useState(false);
  const editing = useState<Message | null>(null);
  const games = useGameCatalog(dmPageHooks.openGameSession ? loadGameCatalog : noGames);
  useReactionBatches(peerId);
  useReadRemark(peerId);

  useEffect(() => {
    messageStore.setReplyingTo(null);
  }, [peerId]);
  useEffect(() => {
    if (recipient && typeof recipient.isBanned !== "boolean") void requestBanStatus([peerId]);
  }, [recipient, peerId]);

  const conversation = useMemo<ConversationRef>(() => ({ key: peerId, isDM: true, channelId: null, serverId: null, peerId }), [peerId]);
  const send = useCallback((p: SendParams) => sendDm(peerId, p), [peerId]);
  const overrides = useMemo(() => dmHandlerOverrides(peerId, () => {}), [peerId]);
  const report = useCallback((u: { id: string; name?: unknown }) => openReportUserDialog({ id: u.id, name: typeof u.name === "string" ? u.name : null }), []);

  const openCard = useCallback(
    (userId: string, anchor?: Element | null) => {
      const user: CardUser = userId === peerId && recipient ? { ...recipient } : { id: userId };
      openProfileCard({
        user,
        serverId: null,
        anchor: rectOf(anchor),
        onMessage: (id) => void navigate(`/dm/${encodeURIComponent(id)}`),
        onViewProfile: (u) => void navigate(`/profile/${encodeURIComponent(typeof u.username === "string" && u.username ? u.username : u.id)}`),
        onReport: report,
      });
    },
    [peerId, recipient, navigate, report],
  );

  const onLinkedJump = useLinkedJumpDone();

  const openResult = useCallback(
    async (m: SearchResult) => {
      const r = await messageStore.jumpToMessageFetch(peerId, m.id, true);
      if (!r.success || r.found === false) return showErrorToast(t`Couldn't load that message. Try again.`);
      requestScrollToMessage(peerId, m.id);
    },
    [peerId, t],
  );

  const banners = useCallback((state: ListBannerState) => <DmBanners state={state} />, []);
  const notice = banned
    ? t`This account was banned from Corvel. You can't send it messages.`
    : blockState === "blocked_by_them"
      ? t`You can't send messages to this user — they have blocked you.`
      : blockState === "blocked_by_me"
        ? t`You have blocked this user. Unblock them to send messages.`
        : null;

  return (
    <div className={`dm-page${panelOpen || searchOpen ? " dm-page--with-side" : ""}`} data-peer-id={peerId}>
      <div className="dm-main">
        <DmHeader
          peerId={peerId}
          recipient={recipient}
          mobile={mobile}
          searchOpen={searchOpen}
          panelOpen={panelOpen}
          showGames={games.length > 0}
          onBack={() => void navigate("/dashboard")}
          onProfile={() => {
            setSearchOpen(false);
            setPanelOpen(true);
          }}
          onSearch={() => setSearchOpen((v) => !v)}
          onPanel={() => {
            setSearchOpen(false);
            setPanelOpen((v) => !v);
          }}
          onGames={() => openPlayGameDialog(games, peerId)}
        />
        {userError && (
          <div className="dm-error" role="alert">
            {userError}
          </div>
        )}
        {messagesError && (
          <div className="dm-error" role="alert">
            <span>{messagesError}</span>
            <button type="button" className="dm-button" onClick={retryMessages}>
              {t`Retry`}
            </button>
          </div>
        )}
        <section className="dm-messages" aria-label={t`Message history`} data-layout-region="chat">
          <ConversationPane
            conversation={conversation}
            banners={banners}
            start={<ConversationStart recipient={recipient} />}
            aboveComposer={recipient ? <DmFriendBar recipient={recipient} status={status} /> : null}
            notice={notice ? <div className="dm-notice" role="status">{notice}</div> : undefined}
            handlerOverrides={overrides}
            send={send}
            openProfileCard={openCard}
            onLinkedJump={onLinkedJump}
            editing={editing}
          />
        </section>
      </div>
      {searchOpen ? (
        <div className="dm-side dm-side--search">
          <MessageSearchPanel scope={{ kind: "dm", userId: peerId }} onOpenResult={(m) => void openResult(m)} onClose={() => setSearchOpen(false)} />
        </div>
      ) : (
        panelOpen &&
        recipient && (
          <div className="dm-side">
            <DmProfilePanel recipient={recipient} status={status} blockedByThem={blockState === "blocked_by_them"} onReport={() => report(recipient)} onClose={() => setPanelOpen(false)} />
          </div>
        )
      )}
    </div>
  );
}

function ConversationStart({ recipient }: { recipient: Recipient | null }) {
  const { t } = useLingui();
  return (
    <div className="dm-start">
      {recipient && <UserAvatar user={recipient} size="xl" />}
      {recipient && <h2 className="dm-start-name">{recipient.name}</h2>}
      <p className="dm-start-text">
        <Trans>
          This is the beginning of your direct message history with <strong>{recipient?.name || t`this user`}</strong>.
        </Trans>
      </p>
    </div>
  );
}

type HeaderProps = {
  peerId: string;
  recipient: Recipient | null;
  mobile: boolean;
  searchOpen: boolean;
  panelOpen: boolean;
  showGames: boolean;
  onBack: () => void;
  onProfile: () => void;
  onSearch: () => void;
  onPanel: () => void;
  onGames: () => void;
};

function DmHeader(p: HeaderProps) {
  const { t, i18n } = useLingui();
  const r = p.recipient;
  const presence = usePresence(p.peerId);
  const shown = resolveStatus(presence, r ?? undefined);
  const statusText = (typeof presence?.statusText === "string" && presence.statusText) || i18n._(STATUS_LABELS[shown]);
  const differs = !!r?.username && r.username.toLowerCase() !== r.name.toLowerCase();
  return (
    <header className="dm-header" draggable onDragStart={(e) => offerDmDrag(e, p.peerId)}>
      {p.mobile && (
        <button type="button" className="dm-header-back" aria-label={t`Back`} onClick={p.onBack}>
          <BackIcon />
        </button>
      )}
      <button type="button" className="dm-header-avatar" aria-label={t`View profile`} onClick={p.onProfile}>
        <UserAvatar user={r ?? { id: p.peerId }} size="sm" showStatus />
      </button>
      <button type="button" className="dm-header-name" onClick={p.onProfile}>
        {r ? <EmojiText text={r.name} /> : t`Loading...`}
      </button>
      {differs && <span className="dm-header-username">@{r!.username}</span>}
      <span className={`dm-header-status dm-header-status--${shown}`}>
        <span className="dm-header-dot" aria-hidden="true" />
        {statusText}
      </span>
      <span className="dm-header-actions">
        <button type="button" className={`dm-header-search${p.searchOpen ? " is-on" : ""}`} aria-label={t`Search Messages`} aria-pressed={p.searchOpen} onClick={p.onSearch}>
          {t`Search`}
        </button>
        {p.showGames && (
          <button type="button" className="dm-header-games" onClick={p.onGames}>
            {t`Play a game`}
          </button>
        )}
        <button type="button" className="dm-header-info" onClick={p.onPanel}>
          {p.panelOpen ? t`Hide User Info` : t`Show User Info`}
        </button>
      </span>
    </header>
  );
}
