// The friends panel: friends grouped by voice and presence, a filter, and the waiting
// requests. It stands beside the home page or alone as a workspace pane.
import { useMemo, useState } from "react";
import { useNavigate } from "react-router";
import { useLingui } from "@lingui/react/macro";
import { useServerStore } from "../../servers";
import { useFriendStore } from "../friendState";
import type { FriendRequest, Friendship } from "../friendTypes";
import { usePresenceOf } from "../presenceState";
import { usePendingRequestsQuery, useFriendsQuery } from "../relationshipQueries";
import { UserAvatar } from "../UserAvatar";
import { buildFriendRows, useFriendNames, useLookedUpNames } from "./friendRows";
import { capCount, dmPath, friendSecondLine, groupFriendRows, matchesFilter, OFFLINE_SHOWN, requestNames, type FriendRow } from "./homeModel";
import { useVoiceStates } from "./homeSources";
import { requestsText, searchFriendsText } from "./homeTexts";
import { EmojiText } from "../../ui/emoji";
import "./home.css";

export const PENDING_TAB = "/dashboard?view=friends&tab=pending";
export const SEARCH_TAB = "/dashboard?view=friends&tab=search";

export type FriendsPanelProps = {
  variant?: "home" | "pane";
  /** Names the host looked up already (user id → name). */
  friendNames?: Record<string, string>;
  requestNames?: Record<string, string>;
  onAddFriend?: () => void;
};

function PaneQueries() {
  useFriendsQuery();
  usePendingRequestsQuery();
  return null;
}

/** Senders of requests whose entries carry no real name. */
export const namelessSenders = (requests: readonly FriendRequest[]) =>
  requests.filter((r) => !r.senderDetails?.name || r.senderDetails.name === "Unknown User").map((r) => r.senderId);

export function senderName(r: FriendRequest, lookedUp: Record<string, string | undefined>): string {
  const d = r.senderDetails;
  return (d?.name && d.name !== "Unknown User" ? d.name : lookedUp[r.senderId]) || d?.username || "…";
}

function RequestsRow({ requests, names }: { requests: readonly FriendRequest[]; names: Record<string, string | undefined> }) {
  const { i18n } = useLingui();
  const navigate = useNavigate();
  const requestCount = requests.length;
  const who = requests.map((r) => senderName(r, names));
  return (
    <button type="button" className="fp-requests" onClick={() => void navigate(PENDING_TAB)}>
      <span className="fp-faces">
        {requests.slice(0, 3).map((r) => (
          <UserAvatar key={r.id} user={{ id: r.senderId, avatarUrl: r.senderDetails?.avatarUrl, name: r.senderDetails?.name }} size="sm" />
        ))}
      </span>
      <span className="fp-requests-text">
        <span className="fp-requests-title">{requestsText(requestCount)}</span>
        <span className="fp-requests-names">{requestNames(who, i18n.locale)}</span>
      </span>
      <span className="count-badge fp-requests-count">{capCount(requestCount)}</span>
    </button>
  );
}

function Row({ row }: { row: FriendRow }) {
  const navigate = useNavigate();
  return (
    <button type="button" className="fp-row" data-user-id={row.id} data-status={row.status} onClick={() => void navigate(dmPath(row))}>
      <UserAvatar user={{ id: row.id, avatarUrl: row.avatarUrl, name: row.name }} size="sm" showStatus />
      <span className="fp-row-text">
        <span className="fp-row-name"><EmojiText text={row.name} /></span>
        <span className="fp-row-line">{friendSecondLine(row)}</span>
      </span>
    </button>
  );
}

function Group({ id, title, rows, limit }: { id: string; title: string; rows: FriendRow[]; limit?: number }) {
  const { t } = useLingui();
  const [all, setAll] = useState(false);
  if (rows.length === 0) return null;
  const shown = limit && !all ? rows.slice(0, limit) : rows;
  return (
    <section className="fp-group" data-group={id}>
      <h3 className="fp-group-title">
        {title} <span className="fp-group-count">{rows.length}</span>
      </h3>
      {shown.map((r) => (
        <Row key={r.id} row={r} />
      ))}
      {shown.length < rows.length && (
        <button type="button" className="fp-show-all" onClick={() => setAll(true)}>
          {t`Show all ${rows.length}`}
        </button>
      )}
    </section>
  );
}

export function FriendsPanel({ variant = "home", friendNames, requestNames: givenRequestNames, onAddFriend }: FriendsPanelProps) {
  const { t } = useLingui();
  const navigate = useNavigate();
  const friends: Friendship[] = useFriendStore((s) => s.friends);
  const requests = useFriendStore((s) => s.pendingRequests);
  const friendIds = useMemo(() => friends.map((f) => f.otherUserId), [friends]);
  const presenceOf = usePresenceOf(friendIds);
  const voice = useVoiceStates();
  const servers = useServerStore((s) => s.servers);
  const channels = useServerStore((s) => s.serverChannels);
  // Given no names by a host, the panel looks them up itself.
  const ownFriendNames = useFriendNames(friendNames ? [] : friends);
  const ownRequestNames = useLookedUpNames(givenRequestNames ? [] : namelessSenders(requests));
  const names = friendNames ?? ownFriendNames;
  const senders = givenRequestNames ?? ownRequestNames;
  const [filter, setFilter] = useState("");

  const rows = useMemo(() => buildFriendRows(friends, presenceOf, names, voice, servers, channels), [friends, presenceOf, names, voice, servers, channels]);
  const visible = rows.filter((r) => matchesFilter(r, filter));
  const groups = groupFriendRows(visible);
  const onlineCount = rows.filter((r) => r.status !== "offline").length;
  const addFriend = onAddFriend ?? (() => void navigate(SEARCH_TAB));

  return (
    <aside className={`friends-panel fp-${variant}`} aria-label={t`Friends`}>
      {variant === "pane" && <PaneQueries />}
      <header className="fp-header">
        <h2 className="fp-title">{t`Friends`}</h2>
        {onlineCount > 0 && <span className="fp-online">{t`${onlineCount} online`}</span>}
        <button type="button" className="fp-add" onClick={addFriend}>
          {t`Add friend`}
        </button>
      </header>
      {requests.length > 0 && <RequestsRow requests={requests} names={senders} />}
      <input
        className="fp-filter"
        value={filter}
        onChange={(e) => setFilter(e.target.value)}
        placeholder={searchFriendsText({ n: rows.length })}
        aria-label={searchFriendsText({ n: rows.length })}
      />
      <div className="fp-list">
        {rows.length === 0 ? (
          <p className="fp-empty">{t`No friends yet. Add someone you know — it's +25 Vodu the first time.`}</p>
        ) : visible.length === 0 ? (
          <p className="fp-empty">{t`Nobody called “${filter.trim()}”.`}</p>
        ) : (
          <>
            <Group id="voice" title={t`In voice`} rows={groups.inVoice} />
            <Group id="online" title={t`Online`} rows={groups.online} />
            <Group id="offline" title={t`Offline`} rows={groups.offline} limit={OFFLINE_SHOWN} />
          </>
        )}
      </div>
    </aside>
  );
}
