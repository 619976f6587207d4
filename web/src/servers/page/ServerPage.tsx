// Inside one server: the channel list, the open channel's content and one side panel.
import { useCallback, useEffect, useRef, useState, type MouseEvent } from "react";
import { useLocation, useNavigate, useParams, useSearchParams } from "react-router";
import { Trans, useLingui } from "@lingui/react/macro";
import { createLogger } from "../../core/logger";
import { authState } from "../../core/session/authState";
import type { SearchResult } from "../../messages";
import { showToast } from "../../ui/dialogs";
import { useIsMobile } from "../../ui/viewport";
import { ChannelView, type ChannelViewHeader } from "../channel/ChannelView";
import { ChannelHeader } from "../channel/ChannelHeader";
import { ChannelList, type Destination } from "../channels/ChannelList";
import { setCurrentChannel } from "../channelActions";
import { ChannelsRolesBrowser } from "../manage/ChannelsRolesBrowser";
import { ServerGuide } from "../manage/ServerGuide";
import { ScreeningGate, showsScreeningGate } from "../screening/ScreeningGate";
import { useScreeningStatus } from "../screening/screeningState";
import { resolveChannelForServer } from "../navigation";
import { getServerById, setCurrentServer } from "../serverActions";
import { pagePart } from "../pageParts";
import { getServerState, useServerStore } from "../serverStoreState";
import { isVoiceType, type Channel, type Server } from "../types";
import { autoRouteAllowed, channelIdFromPath, channelPath, noteAutoRoute, type AutoRouteMemory } from "./autoRoute";
import { channelScreens } from "./channelScreens";
import { MenuIcon } from "../../ui/icons";
import "./serverPage.css";

const log = createLogger("ServerPage");

export type SidePanel = "search" | "threads" | "members" | null;
const serverPath = (id: string) => `/servers/${encodeURIComponent(id)}`;

function Welcome({ name, narrow }: { name: string | null; narrow: boolean }) {
  const { t } = useLingui();
  return (
    <div className="server-welcome">
      <h2 className="server-welcome-title">{name ? t`Welcome to ${name}!` : t`Select a channel`}</h2>
      <p>{narrow ? t`Tap the menu button in the top left to see channels.` : t`Pick a channel from the sidebar and start hanging out.`}</p>
      <p className="server-welcome-hint">
        {narrow ? (
          <Trans>
            Tap the menu icon <span className="server-menu-glyph" aria-hidden="true" />
          </Trans>
        ) : (
          t`Channels are listed on the left`
        )}
      </p>
    </div>
  );
}

export function ServerPage() {
  const { t } = useLingui();
  const { serverId = "" } = useParams();
  const { pathname } = useLocation();
  const [search] = useSearchParams();
  const navigate = useNavigate();
  const narrow = useIsMobile();
  const routeChannelId = channelIdFromPath(pathname);
  const postId = /\/threads\/([^/]+)/.exec(pathname)?.[1] ?? null;

  const stored = useServerStore((s) => s.servers.find((x) => x.id === serverId) ?? null);
  const anyServers = useServerStore((s) => s.servers.length > 0);
  const channels = useServerStore((s) => s.serverChannels[serverId]);
  const [previewServer, setPreviewServer] = useState<Server | null>(null);
  const server = stored ?? (previewServer?.id === serverId ? previewServer : null);
  const screening = useScreeningStatus(serverId);

  const [cleared, setCleared] = useState<string | null>(null);
  const selectedId = routeChannelId && cleared !== routeChannelId ? routeChannelId : null;
  const selected = (selectedId && channels?.find((c) => c.id === selectedId)) || null;
  const [panel, setPanel] = useState<SidePanel>("members");
  const [destination, setDestination] = useState<Destination | null>(null);
  const [showPane, setShowPane] = useState(false);
  const memory = useRef<AutoRouteMemory>({ routed: new Set(), lastAt: -Infinity });

  // 1. The server becomes current; one the store lacks is looked up.
  useEffect(() => {
    if (stored) {
      setCurrentServer(stored);
      return;
    }
    if (!anyServers || !serverId) return;
    let live = true;
    void (async () => {
      try {
        const found = await getServerById(serverId);
        if (!live) return;
        const me = authState.getState().user?.id ?? "";
        const members = Array.isArray(found?.members) ? (found.members as unknown[]) : [];
        if (!found || (!members.includes(me) && found.type !== "public")) {
          showToast(t`You do not have access to this server`, "error");
          void navigate("/dashboard", { replace: true });
          return;
        }
        setPreviewServer(found);
        setCurrentServer(found);
      } catch (e) {
        log.error("Opening the server failed:", e);
        if (live) {
          showToast(t`Error accessing server`, "error");
          void navigate("/dashboard", { replace: true });
        }
      }
    })();
    return () => {
      live = false;
    };
    // The stored record changes on every update; only its presence matters here.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [serverId, !!stored, anyServers]);

  // 3. The server's own emoji.
  useEffect(() => {
    if (serverId) pagePart("fetchMissingServerEmojis")([serverId]);
  }, [serverId]);

  // 4. A channel named by the route is opened.
  useEffect(() => {
    if (!selected) return;
    setCurrentChannel(selected);
    if (narrow) setShowPane(true);
  }, [selected, narrow]);

  useEffect(() => {
    setCleared(null);
    setDestination(null);
  }, [routeChannelId]);

  // The channel view makes its list the active one, and only once past the age and terms gate.

  // 5. Without a channel in the route, the resolved one, once per server per visit.
  useEffect(() => {
    if (routeChannelId || !server || !channels || channels.length === 0) return;
    const now = Date.now();
    if (!autoRouteAllowed(memory.current, serverId, narrow, now)) return;
    const target = resolveChannelForServer(serverId)?.id;
    if (!target) return;
    noteAutoRoute(memory.current, serverId, now);
    void navigate(channelPath(serverId, target), { replace: true });
  }, [routeChannelId, server, channels, serverId, narrow, navigate]);

  // 6. Choosing a channel.
  const selectChannel = useCallback(
    (channel: Channel, _e?: MouseEvent<HTMLElement>) => {
      setDestination(null);
      setCleared(null);
      if (narrow) setShowPane(true);
      if (channel.serverId && channel.serverId !== serverId) {
        void navigate(channelPath(channel.serverId, channel.id), { replace: true });
        return;
      }
      setCurrentChannel(channel);
      void navigate(channelPath(serverId, channel.id), { replace: true });
    },
    [narrow, navigate, serverId],
  );

  // 7. Events of other parts: leaving and clearing the open channel, the two panel toggles.
  const openIsVoice = !!selected && isVoiceType(selected.type);
  useEffect(() => {
    const matches = (e: Event) => {
      const d = (e as CustomEvent<{ serverId?: string; channelId?: string } | null>).detail ?? {};
      return !!selectedId && (!d.channelId || d.channelId === selectedId) && (!d.serverId || d.serverId === serverId);
    };
    const onLeft = (e: Event) => {
      if (openIsVoice || !matches(e)) return;
      setCleared(selectedId);
      setCurrentChannel(null);
      // The bare address shows the welcome; it must not send the user back into a channel.
      memory.current.routed.add(serverId);
      void navigate(serverPath(serverId), { replace: true });
    };
    const onClear = (e: Event) => {
      if (openIsVoice || !matches(e)) return;
      setCleared(selectedId);
      setCurrentChannel(null);
    };
    const toggleMembers = () => setPanel((p) => (p === "members" ? null : "members"));
    const toggleSearch = () => setPanel((p) => (p === "search" ? null : "search"));
    window.addEventListener("markChannelAsLeft", onLeft);
    window.addEventListener("clearSelectedChannel", onClear);
    window.addEventListener("toggleMemberList", toggleMembers);
    window.addEventListener("toggleSearchPanel", toggleSearch);
    const w = window as unknown as { toggleMemberList?: () => void };
    w.toggleMemberList = toggleMembers;
    return () => {
      window.removeEventListener("markChannelAsLeft", onLeft);
      window.removeEventListener("clearSelectedChannel", onClear);
      window.removeEventListener("toggleMemberList", toggleMembers);
      window.removeEventListener("toggleSearchPanel", toggleSearch);
      if (w.toggleMemberList === toggleMembers) delete w.toggleMemberList;
    };
  }, [navigate, openIsVoice, selectedId, serverId]);

  const openResult = useCallback(
    async (m: SearchResult) => {
      const channelId = m.channelId;
      if (!channelId) return showToast(t`Could not determine channel`, "error");
      if (!m.createdAt && !m.timestamp) return showToast(t`Could not determine message time`, "error");
      if (channelId !== selectedId) {
        const target = getServerState().serverChannels[serverId]?.find((c) => c.id === channelId);
        if (target) selectChannel(target);
        else void navigate(channelPath(serverId, channelId), { replace: true });
      }
      const res = await pagePart("messageStore").jumpToMessageFetch(channelId, m.id, false).catch(() => ({ success: false }));
      if (!res.success) return showToast(t`Couldn't load that message. Try again.`, "error");
      pagePart("requestScrollToMessage")(channelId, m.id);
    },
    [navigate, selectChannel, selectedId, serverId, t],
  );

  const current = stored ?? previewServer;
  // 2. A pending member sees the gate instead of the server.
  if (current && current.id === serverId && showsScreeningGate(current, screening)) return <ScreeningGate server={current} />;

  const preview = (!stored && !!previewServer) || search.has("ispreview");
  const openChannel = (id: string) => {
    const c = getServerState().serverChannels[serverId]?.find((x) => x.id === id);
    if (c) selectChannel(c);
  };

  let content;
  if (destination === "guide") content = <ServerGuide serverId={serverId} onOpenChannel={openChannel} />;
  else if (destination === "channelsRoles") content = <ChannelsRolesBrowser serverId={serverId} onOpenChannel={openChannel} />;
  else if (!selectedId) content = <Welcome name={server?.name ?? null} narrow={narrow} />;
  else {
    const type = selected?.type ?? "text";
    const Screen = type === "calendar" || type === "tasks" || type === "threads" ? channelScreens[type] : null;
    if (Screen) content = <Screen serverId={serverId} channelId={selectedId} />;
    // The voice view is the calls' screen; until then a voice channel shows its header.
    else if (selected && isVoiceType(type)) content = <ChannelHeader serverId={serverId} channel={selected} />;
    else {
      const header: ChannelViewHeader = {
        onToggleSearch: () => setPanel((p) => (p === "search" ? null : "search")),
        onToggleMembers: () => setPanel((p) => (p === "members" ? null : "members")),
        openPanel: panel,
      };
      const MemberPanel = pagePart("MemberPanel");
      const MessageSearchPanel = pagePart("MessageSearchPanel");
      let side = null;
      if (panel === "members") side = <MemberPanel />;
      else if (panel === "search")
        side = (
          <aside className="server-side-search">
            <MessageSearchPanel scope={{ kind: "server", serverId }} onOpenResult={(m) => void openResult(m)} onClose={() => setPanel(null)} />
          </aside>
        );
      content = <ChannelView serverId={serverId} channelId={selectedId} postId={postId} header={header} side={side} />;
    }
  }

  const listShown = !narrow || !showPane;
  const paneShown = !narrow || showPane;
  return (
    <div className="server-page" data-server-id={serverId} data-preview={preview || undefined} data-narrow={narrow || undefined}>
      {listShown && (
        <ChannelList
          serverId={serverId}
          selectedChannelId={selectedId}
          narrow={narrow}
          preview={preview}
          member={!!stored}
          onSelect={selectChannel}
          onDestination={(d) => {
            setDestination(d);
            if (narrow) setShowPane(true);
          }}
          onSwipeBack={() => selectedId && setShowPane(true)}
          onChannelDeleted={(id) => {
            if (id === selectedId) setCleared(id);
          }}
        />
      )}
      {paneShown && (
        <div className="server-content">
          {narrow && (
            <button type="button" className="server-channels-button" aria-label={t`Channels`} onClick={() => setShowPane(false)}>
              <MenuIcon />
            </button>
          )}
          <div className="server-main">{content}</div>
        </div>
      )}
    </div>
  );
}

export default ServerPage;
