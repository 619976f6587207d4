// The home page: a greeting, what waits for the user, the live room or a server worth opening,
// the servers to jump back into, and the friends panel beside it all.
import { useMemo } from "react";
import { useNavigate } from "react-router";
import { Trans, useLingui } from "@lingui/react/macro";
import { useAuthState } from "../../core/session/authState";
import { useServerStore } from "../../servers";
import { useFriendStore } from "../friendState";
import { pictureUrl, UserAvatar } from "../UserAvatar";
import { FriendsPanel, namelessSenders, PENDING_TAB } from "./FriendsPanel";
import { useFriendNames, useLookedUpNames } from "./friendRows";
import { capCount, dmPath, greeting, joinNames, liveRoomPeople, pickLiveRoom, topServers, type LiveRoom, type TopServer } from "./homeModel";
import { homeSources, useVoiceStates } from "./homeSources";
import { friendsHereText, inVoiceText, peopleInVoiceText, requestsText, unreadConversationsText } from "./homeTexts";
import { EmojiText } from "../../ui/emoji";

const channelPath = (serverId: string, channelId: string) => `/servers/${encodeURIComponent(serverId)}/channels/${encodeURIComponent(channelId)}`;
const serverPath = (serverId: string) => `/servers/${encodeURIComponent(serverId)}`;

/** A server's picture as a background: only http(s) addresses, quoted for CSS. */
function artStyle(raw: string | null | undefined): React.CSSProperties | undefined {
  const url = pictureUrl(raw);
  return url ? { backgroundImage: `url("${url.replace(/["\\]/g, encodeURIComponent)}")` } : undefined;
}

function Summary() {
  const navigate = useNavigate();
  const requestCount = useFriendStore((s) => s.pendingRequests.length);
  const conversations = useFriendStore((s) => s.conversations);
  const dmUnread = useServerStore((s) => s.dmUnreadCounts);
  const unreadIds = Object.keys(dmUnread).filter((id) => (dmUnread[id] ?? 0) > 0);
  const unreadDmCount = unreadIds.length;
  const requestsWord = requestsText(requestCount);
  const unreadWord = unreadConversationsText(unreadDmCount);
  const openPending = () => void navigate(PENDING_TAB);
  const openNewest = () => {
    // The list is newest first; a conversation not loaded yet is opened by its id.
    const c = conversations.find((x) => (dmUnread[x.otherUserId] ?? 0) > 0);
    const id = c?.otherUserId ?? unreadIds[0];
    if (id) void navigate(dmPath({ id, username: c?.otherUser.username }));
  };
  return (
    <p className="home-summary">
      {requestCount > 0 && unreadDmCount > 0 ? (
        <Trans>
          You have <button type="button" className="home-word" onClick={openPending}>{requestsWord}</button> and{" "}
          <button type="button" className="home-word" onClick={openNewest}>{unreadWord}</button>.
        </Trans>
      ) : requestCount > 0 ? (
        <Trans>You have <button type="button" className="home-word" onClick={openPending}>{requestsWord}</button>.</Trans>
      ) : unreadDmCount > 0 ? (
        <Trans>You have <button type="button" className="home-word" onClick={openNewest}>{unreadWord}</button>.</Trans>
      ) : (
        <Trans>You're all caught up.</Trans>
      )}
    </p>
  );
}

function LiveHero({ room, serverName, channelName, banner, nameOf }: { room: LiveRoom; serverName: string; channelName: string | null; banner: string | null; nameOf: (id: string) => string }) {
  const { t, i18n } = useLingui();
  const navigate = useNavigate();
  const people = liveRoomPeople(room);
  const open = () => void navigate(channelPath(room.serverId, room.channelId));
  let who: React.ReactNode;
  if (people.friendNames === null) {
    who = peopleInVoiceText({ n: people.count });
  } else {
    const shown = people.friendNames;
    const names = joinNames(shown.map(nameOf), i18n.locale);
    const inVoiceLine = shown.length ? inVoiceText({ n: shown.length }, names) : "";
    const streamer = room.streamerId ? nameOf(room.streamerId) : "";
    who = !people.streamer ? inVoiceLine : inVoiceLine ? <Trans><b>{streamer}</b> is streaming. {inVoiceLine}</Trans> : <Trans><b>{streamer}</b> is streaming.</Trans>;
  }
  const faces = (room.friendIds.length ? room.friendIds : room.userIds).slice(0, 4);
  return (
    <section className="home-hero home-hero-live" data-hero="live" style={artStyle(banner)}>
      <span className="home-live-tag">{t`LIVE`}</span>
      <span className="home-hero-kicker">{serverName}</span>
      <h2 className="home-hero-title">{channelName || t`Voice channel`}</h2>
      <p className="home-hero-line">{who}</p>
      <div className="home-hero-faces">
        {faces.map((id) => (
          <UserAvatar key={id} user={{ id, avatarUrl: room.states.find((s) => s.userId === id)?.avatarUrl, name: nameOf(id) }} size="sm" />
        ))}
        <span>
          {room.friendIds.length ? friendsHereText({ n: room.friendIds.length }) : t`${room.userIds.length} in voice`}
        </span>
      </div>
      <div className="home-hero-actions">
        <button type="button" className="home-primary" onClick={open}>
          {room.selfHere ? t`Open` : t`Join voice`}
        </button>
        {room.anyoneStreaming && (
          <button type="button" className="home-secondary" onClick={open}>
            {t`Watch stream`}
          </button>
        )}
      </div>
    </section>
  );
}

function ServerHero({ top }: { top: TopServer }) {
  const { t } = useLingui();
  const navigate = useNavigate();
  const channel = top.topChannel;
  return (
    <section className="home-hero" data-hero="server" style={artStyle(top.art)}>
      <span className="home-hero-kicker">{top.unread > 0 ? t`Most active` : t`Your server`}</span>
      <h2 className="home-hero-title">{top.name}</h2>
      <p className="home-hero-line">
        {top.unread > 0 && channel ? (
          <Trans>
            <b>{capCount(top.unread)} new</b> in #{channel.name}.
          </Trans>
        ) : top.unread > 0 ? (
          <Trans>
            <b>{capCount(top.unread)} new</b> messages.
          </Trans>
        ) : (
          <Trans>Nobody's in voice right now.</Trans>
        )}
      </p>
      <div className="home-hero-actions">
        <button type="button" className="home-primary" onClick={() => void navigate(channel ? channelPath(top.id, channel.id) : serverPath(top.id))}>
          {channel ? t`Open #${channel.name}` : t`Open server`}
        </button>
      </div>
    </section>
  );
}

function StartHero() {
  const { t } = useLingui();
  const navigate = useNavigate();
  return (
    <section className="home-hero" data-hero="start">
      <span className="home-hero-kicker">{t`Get started`}</span>
      <h2 className="home-hero-title">{t`Find your people`}</h2>
      <p className="home-hero-line">{t`Join a server from Discover, or ask a friend for an invite.`}</p>
      <div className="home-hero-actions">
        <button type="button" className="home-primary" onClick={() => void navigate("/dashboard?view=discover")}>
          {t`Browse Discover`}
        </button>
      </div>
    </section>
  );
}

function JumpRow({ s }: { s: TopServer }) {
  const navigate = useNavigate();
  const { t } = useLingui();
  const channel = s.topChannel;
  return (
    <button type="button" className="home-jump-row" data-server-id={s.id} onClick={() => void navigate(channel ? channelPath(s.id, channel.id) : serverPath(s.id))}>
      <span className="home-jump-art" style={artStyle(s.art)} aria-hidden="true">
        {artStyle(s.art) ? null : s.name.slice(0, 1)}
      </span>
      <span className="home-jump-text">
        <span className="home-jump-name"><EmojiText text={s.name} /></span>
        <span className="home-jump-line">
          {s.unread > 0 && channel ? (
            <Trans>
              <b>{capCount(s.unread)} new</b> in #{channel.name}
            </Trans>
          ) : s.unread > 0 ? (
            <Trans>
              <b>{capCount(s.unread)} new</b>
            </Trans>
          ) : s.voiceCount > 0 ? (
            t`${s.voiceCount} in voice`
          ) : (
            t`Quiet right now`
          )}
        </span>
      </span>
    </button>
  );
}

export function HomePage() {
  const { t } = useLingui();
  const user = useAuthState((s) => s.user);
  const friends = useFriendStore((s) => s.friends);
  const requests = useFriendStore((s) => s.pendingRequests);
  const servers = useServerStore((s) => s.servers);
  // Until the session's server list arrives, an empty list says nothing about the user.
  const serversKnown = useServerStore((s) => s._bulkDataLastLoadedAt > 0);
  const serverChannels = useServerStore((s) => s.serverChannels);
  const unreadCounts = useServerStore((s) => s.unreadCounts);
  const serverUnreadTotals = useServerStore((s) => s.serverUnreadTotals);
  const voice = useVoiceStates();
  // One batch of lookups for the friends and senders that came without a name.
  const friendNames = useFriendNames(friends);
  const requestNames = useLookedUpNames(useMemo(() => namelessSenders(requests), [requests]));

  const rail = useMemo(() => homeSources.railOrder(servers), [servers]);
  const top = useMemo(() => topServers(rail, { serverChannels, unreadCounts, serverUnreadTotals }, voice), [rail, serverChannels, unreadCounts, serverUnreadTotals, voice]);
  const room = useMemo(
    () => pickLiveRoom(voice, new Set(rail.map((s) => s.id)), new Set(friends.map((f) => f.otherUserId)), user?.id ?? null),
    [voice, rail, friends, user?.id],
  );
  const nameOf = (id: string) => {
    const f = friends.find((x) => x.otherUserId === id);
    const v = room?.states.find((s) => s.userId === id);
    return f?.details.name || friendNames[id] || v?.nickname || v?.userName || f?.details.username || "…";
  };
  const roomServer = room ? servers.find((s) => s.id === room.serverId) : undefined;
  const fallback = top.find((s) => s.unread > 0) ?? top[0];
  const hero = room ? (
    <LiveHero
      room={room}
      nameOf={nameOf}
      serverName={roomServer?.name ?? ""}
      channelName={serverChannels[room.serverId]?.find((c) => c.id === room.channelId)?.name ?? null}
      banner={roomServer?.bannerUrl || roomServer?.banner || null}
    />
  ) : fallback ? (
    <ServerHero top={fallback} />
  ) : serversKnown ? (
    <StartHero />
  ) : null;

  const hour = new Date().getHours();
  return (
    <div className="home-page">
      <div className="home-main">
        <header className="home-header">
          <h1 className="home-greeting">
            {greeting(hour)} <span className="home-name"><EmojiText text={user?.name || user?.username} /></span>
          </h1>
          <Summary />
        </header>
        {hero}
        {top.length > 0 && (
          <section className="home-jump">
            <h2 className="home-section-title">{t`Jump back in`}</h2>
            <div className="home-jump-list">
              {top.map((s) => (
                <JumpRow key={s.id} s={s} />
              ))}
            </div>
          </section>
        )}
      </div>
      <FriendsPanel friendNames={friendNames} requestNames={requestNames} />
    </div>
  );
}
