// The left column of the server page: the server's header with its panel, the categories
// with their channel rows, and the manager's create buttons.
import { Component, useCallback, useEffect, useMemo, useRef, useState, type ReactNode, type MouseEvent, type TouchEvent } from "react";
import { useLingui } from "@lingui/react/macro";
import { createLogger } from "../../core/logger";
import { EmojiText } from "../../ui/emoji";
import { CheckIcon, ChevronDownIcon, ChevronRightIcon, PlusIcon } from "../../ui/icons";
import { openContextMenu } from "../../ui/overlays";
import { nameHue } from "../../ui/nameHue";
import { useServerStore } from "../serverStoreState";
import { usePermissionState } from "../permissionState";
import { hasPermission } from "../permissions";
import { pagePart } from "../pageParts";
import { navigateTo } from "../navigation";
import { isVoiceType, type Category, type Channel, type Server } from "../types";
import { ChannelButton } from "./ChannelButton";
import { CategoryMenu, ChannelMenu } from "./channelMenus";
import { channelBadge, categoryNameColour, groupChannels, isHiddenChannel, isLocked, isTextLike, needsCategoryFetch, visibleRows, type ChannelGroup } from "./channelListModel";
import { openCategoryDialog, openCreateChannel } from "./ChannelListDialogs";
import { fetchMissingCategories } from "./listActions";
import { channelListHooks } from "./listHooks";
import { channelViewHooks } from "../channel/channelHooks";
import { useChannelDragDrop } from "./useChannelDragDrop";
import { clickVoiceChannel } from "./voiceRows";
import "./channelList.css";

const log = createLogger("ChannelList");
const EMPTY_CHANNELS: Channel[] = [];
const EMPTY_CATEGORIES: Category[] = [];
export const CHANNEL_LOADING_MAX_MS = 2000;
export const SWIPE_BACK_PX = 50;
const PRELOAD_START_MS = 1000;
const PRELOAD_STEP_MS = 500;

export type Destination = "guide" | "channelsRoles";

export type ChannelListProps = {
  serverId: string;
  selectedChannelId: string | null;
  narrow: boolean;
  onSelect: (channel: Channel, e?: MouseEvent<HTMLElement>) => void;
  onDestination: (d: Destination) => void;
  onSwipeBack?: () => void;
  onChannelDeleted?: (channelId: string) => void;
  /** Looking at a server in preview; `member` tells a member's preview from a stranger's. */
  preview?: boolean;
  member?: boolean;
};

const collapseKey = (serverId: string) => `collapsed-categories-${serverId}`;
function readCollapsed(serverId: string): Record<string, boolean> {
  try {
    const v: unknown = JSON.parse(localStorage.getItem(collapseKey(serverId)) ?? "{}");
    return v && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, boolean>) : {};
  } catch {
    return {};
  }
}
function writeCollapsed(serverId: string, map: Record<string, boolean>): void {
  try {
    localStorage.setItem(collapseKey(serverId), JSON.stringify(map));
  } catch (e) {
    log.warn("Saving the collapsed categories failed:", e);
  }
}

class ListBoundary extends Component<{ children: ReactNode; fallback: (retry: () => void) => ReactNode }, { failed: boolean }> {
  state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  componentDidCatch(e: unknown) {
    log.error("The channel list failed to render:", e);
  }
  render() {
    return this.state.failed ? this.props.fallback(() => this.setState({ failed: false })) : this.props.children;
  }
}

function ListHeader({ server, serverId, onDestination }: { server: Server | null; serverId: string; onDestination: (d: Destination) => void }) {
  const { t } = useLingui();
  const [open, setOpen] = useState(false);
  const banner = typeof server?.bannerUrl === "string" && server.bannerUrl ? server.bannerUrl : null;
  const isPublic = typeof server?.isPublic === "boolean" ? server.isPublic : server?.type === "public";
  const members = typeof server?.memberCount === "number" ? server.memberCount : null;
  const name = server?.name;
  const style = banner ? { backgroundImage: `url("${encodeURI(banner)}")` } : { background: `hsl(${nameHue(name ?? "")} 40% 30% / 0.45)` };
  return (
    <div className="channel-list-header-wrap">
      <button type="button" className={`channel-list-header${banner ? " channel-list-header-tall" : ""}`} style={style} aria-expanded={open} onClick={() => setOpen((v) => !v)}>
        <span className="channel-list-server-name">
          {name ?? t`Loading server…`}
          {server?.verified === true && (
            <span className="channel-list-verified" role="img" aria-label={t`Verified`} title={t`Verified`}>
              <CheckIcon />
            </span>
          )}
        </span>
        {server && (
          <span className="channel-list-server-meta">
            <span>{isPublic ? t`Public` : t`Private`}</span>
            {members !== null && <span>{t`${members} members`}</span>}
          </span>
        )}
      </button>
      {open && (
        <div className="channel-list-panel">
          <p className="channel-list-description">{server?.description?.trim() ? server.description : t`This server hasn't written a description yet.`}</p>
          <button type="button" className="channel-list-panel-item" onClick={() => navigateTo(`/servers/${encodeURIComponent(serverId)}/settings`)}>
            {t`Server settings`}
          </button>
          <button type="button" className="channel-list-panel-item" onClick={() => onDestination("guide")}>
            {t`Server Guide`}
          </button>
          <button type="button" className="channel-list-panel-item" onClick={() => onDestination("channelsRoles")}>
            {t`Channels & Roles`}
          </button>
        </div>
      )}
    </div>
  );
}

function useManagerRights(serverId: string) {
  const perms = usePermissionState((s) => s.userPermissions[serverId]);
  const isManager = !!perms && (hasPermission(perms.server ?? 0, "MANAGE_CHANNELS") || hasPermission(perms.server ?? 0, "ADMINISTRATOR"));
  const manageable = useCallback(
    (channelId: string) => isManager || (!!perms && channelId in perms && (hasPermission(perms[channelId], "MANAGE_CHANNELS") || hasPermission(perms[channelId], "ADMINISTRATOR"))),
    [isManager, perms],
  );
  return { perms, isManager, manageable };
}

function ChannelListBody({ serverId, selectedChannelId, narrow, onSelect, onSwipeBack, onChannelDeleted, preview = false, member = true }: ChannelListProps) {
  const { t } = useLingui();
  const channels = useServerStore((s) => s.serverChannels[serverId] ?? EMPTY_CHANNELS);
  const categories = useServerStore((s) => s.serverCategories[serverId] ?? EMPTY_CATEGORIES);
  const loaded = useServerStore((s) => s._loadedServers.has(serverId) || s.serverChannels[serverId] !== undefined);
  const unread = useServerStore((s) => s.unreadCounts);
  const mentions = useServerStore((s) => s.mentionCounts);
  const { perms, isManager, manageable } = useManagerRights(serverId);
  const [collapsed, setCollapsed] = useState<Record<string, boolean>>(() => readCollapsed(serverId));
  const [waited, setWaited] = useState(false);
  const [fetchingCategories, setFetchingCategories] = useState(false);
  const [, setMutes] = useState(0);

  useEffect(() => setCollapsed(readCollapsed(serverId)), [serverId]);
  useEffect(() => channelListHooks.subscribe(() => setMutes((n) => n + 1)), []);
  useEffect(() => channelViewHooks.channelMute?.subscribe(() => setMutes((n) => n + 1)), []);
  useEffect(() => {
    setWaited(false);
    const id = setTimeout(() => setWaited(true), CHANNEL_LOADING_MAX_MS);
    return () => clearTimeout(id);
  }, [serverId]);

  const missingCategories = needsCategoryFetch(channels, categories);
  useEffect(() => {
    if (!missingCategories) return;
    let live = true;
    setFetchingCategories(true);
    void fetchMissingCategories(serverId).finally(() => live && setFetchingCategories(false));
    return () => {
      live = false;
    };
  }, [missingCategories, serverId]);

  const groups = useMemo(() => groupChannels(serverId, channels, categories), [serverId, channels, categories]);
  const dnd = useChannelDragDrop({ serverId, groups, categories, canManage: isManager });

  // Narrow screens: the first three channels' messages, one every 500 ms after a second.
  useEffect(() => {
    if (!narrow) return;
    const first = groups.flatMap((g) => g.channels).filter((c) => isTextLike(c.type)).slice(0, 3);
    const timers = first.map((c, i) => setTimeout(() => void pagePart("messageStore").fetchInitialMessages(c.id, false), PRELOAD_START_MS + i * PRELOAD_STEP_MS));
    return () => timers.forEach(clearTimeout);
    // Only once per server and layout.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [narrow, serverId, groups.length > 0]);

  const toggle = (groupId: string) => {
    setCollapsed((m) => {
      const next = { ...m };
      if (next[groupId]) delete next[groupId];
      else next[groupId] = true;
      writeCollapsed(serverId, next);
      return next;
    });
  };

  const onMenu = useCallback(
    (channel: Channel, at: { clientX: number; clientY: number }) =>
      openContextMenu(at, () => (
        <ChannelMenu serverId={serverId} channel={channel} isManager={isManager} manageable={manageable(channel.id)} onDeleted={(id) => onChannelDeleted?.(id)} />
      )),
    [isManager, manageable, onChannelDeleted, serverId],
  );
  const onOpen = useCallback((channel: Channel, e: MouseEvent<HTMLElement>) => {
    if ((e.ctrlKey || e.metaKey) && isTextLike(channel.type) && channelListHooks.workspaceAvailable()) {
      channelListHooks.openInSplitView(serverId, channel.id);
      return;
    }
    if (isVoiceType(channel.type)) {
      void clickVoiceChannel(channel, { preview, member, open: () => onSelect(channel) });
      return;
    }
    onSelect(channel, e);
  }, [member, onSelect, preview, serverId]);

  const touch = useRef<{ x: number; y: number } | null>(null);
  const onTouchStart = (e: TouchEvent) => {
    const p = e.touches[0];
    touch.current = p ? { x: p.clientX, y: p.clientY } : null;
  };
  const onTouchEnd = (e: TouchEvent) => {
    const start = touch.current;
    const p = e.changedTouches[0];
    touch.current = null;
    if (!narrow || !start || !p) return;
    const dx = start.x - p.clientX;
    if (dx >= SWIPE_BACK_PX && Math.abs(p.clientY - start.y) < dx) onSwipeBack?.();
  };

  if (channels.length === 0) {
    if (!loaded && !waited)
      return (
        <div className="channel-list-empty" role="status">
          <div>{t`Loading channels...`}</div>
          <div className="channel-list-empty-sub">{t`Please wait`}</div>
        </div>
      );
    return (
      <div className="channel-list-empty">
        <div>{t`No channels yet`}</div>
        <div className="channel-list-empty-sub">{t`Create a channel to get the conversation going`}</div>
        {isManager && (
          <button type="button" className="button button-primary" onClick={() => openCreateChannel(serverId)}>
            {t`Create Channel`}
          </button>
        )}
      </div>
    );
  }

  const header = (g: ChannelGroup) => {
    const isCollapsed = !!collapsed[g.id];
    const mark = dnd.mark?.id === g.id ? dnd.mark.where : null;
    const name = g.category ? g.name : t`Uncategorized`;
    return (
      <div
        className="channel-category-header"
        data-category-id={g.id}
        data-drop={mark ?? undefined}
        draggable={isManager && !!g.category}
        onDragStart={(e) => dnd.onHeaderDragStart(e, g)}
        onDragOver={(e) => dnd.onHeaderDragOver(e, g)}
        onDrop={(e) => void dnd.onHeaderDrop(e, g)}
        onDragEnd={dnd.onDragEnd}
        onContextMenu={(e) => {
          e.preventDefault();
          if (isManager) openContextMenu(e, () => <CategoryMenu serverId={serverId} categoryId={g.category ? g.id : null} name={g.name} />);
        }}
      >
        <button type="button" className="channel-category-toggle" aria-expanded={!isCollapsed} onClick={() => toggle(g.id)} style={{ color: categoryNameColour(g.category?.color) }}>
          <span className="channel-category-caret" aria-hidden="true">
            {isCollapsed ? <ChevronRightIcon /> : <ChevronDownIcon />}
          </span>
          {g.category?.emoji ? (
            <span aria-hidden="true">
              <EmojiText text={g.category.emoji} />{" "}
            </span>
          ) : null}
          <span className="channel-category-name"><EmojiText text={name} /></span>
        </button>
        {isManager && (
          <button type="button" className="channel-category-add" aria-label={t`Create Channel`} title={t`Create Channel`} onClick={() => openCreateChannel(serverId)}>
            <PlusIcon />
          </button>
        )}
      </div>
    );
  };

  return (
    <div className="channel-list-scroll" onTouchStart={onTouchStart} onTouchEnd={onTouchEnd}>
      {fetchingCategories && categories.length === 0 && (
        <div className="channel-list-note" role="status">
          {t`Loading categories...`}
        </div>
      )}
      {groups.map((g) => {
        const rows = visibleRows(g, !!collapsed[g.id], selectedChannelId);
        return (
          <section key={g.id} className="channel-category" data-collapsed={!!collapsed[g.id]}>
            {header(g)}
            {g.channels.length === 0 && !collapsed[g.id] && <div className="channel-list-note">{t`No channels in this category`}</div>}
            {rows.map((c) => {
              const hidden = isHiddenChannel(perms, c.id);
              const selected = c.id === selectedChannelId;
              return (
                <ChannelButton
                  key={c.id}
                  channel={c}
                  groupId={g.id}
                  selected={selected}
                  locked={isLocked(c, hidden)}
                  badge={channelBadge(unread[c.id], mentions[c.id], selected, hidden)}
                  muted={channelViewHooks.channelMute?.isMuted(serverId, c.id) ?? false}
                  manageable={manageable(c.id)}
                  draggable={isManager || isTextLike(c.type)}
                  dropMark={dnd.mark?.id === c.id ? dnd.mark.where : null}
                  onOpen={onOpen}
                  onMenu={onMenu}
                  onDragStart={dnd.onRowDragStart}
                  onDragOver={dnd.onRowDragOver}
                  onDrop={dnd.onRowDrop}
                  onDragEnd={dnd.onDragEnd}
                />
              );
            })}
          </section>
        );
      })}
      {isManager && (
        <button type="button" className="channel-list-create-category" onClick={() => openCategoryDialog(serverId)}>
          {t`Create Category`}
        </button>
      )}
    </div>
  );
}

export function ChannelList(props: ChannelListProps) {
  const { t } = useLingui();
  const UserPanel = pagePart("UserPanel");
  const server = useServerStore((s) => s.servers.find((x) => x.id === props.serverId) ?? (s.currentServer?.id === props.serverId ? s.currentServer : null));
  return (
    <nav className="channel-list" aria-label={t`Channels`}>
      <ListHeader server={server} serverId={props.serverId} onDestination={props.onDestination} />
      <ListBoundary
        fallback={(retry) => (
          <div className="channel-list-empty" role="alert">
            <div>{t`Something went wrong`}</div>
            <div className="channel-list-empty-sub">{t`The channel list could not be shown.`}</div>
            <button type="button" className="button button-secondary" onClick={retry}>
              {t`Try again`}
            </button>
          </div>
        )}
      >
        <ChannelListBody {...props} />
      </ListBoundary>
      <UserPanel />
    </nav>
  );
}
