// The server rail: home, unread conversations, the user's servers in their order, the
// drawer of the rest, and the buttons to add and discover servers.
import { useEffect, useRef, useState, useSyncExternalStore, type DragEvent } from "react";
import { useLocation, useNavigate } from "react-router";
import { useLingui } from "@lingui/react/macro";
import { useAuthState } from "../../core/session/authState";
import { callAdapter } from "../../calls";
import { openConfirmDialog, showToast } from "../../ui/dialogs";
import { openContextMenu, openModal, openServerMenu, MenuItem } from "../../ui/overlays";
import { FallbackPicture } from "../../ui/FallbackPicture";
import { generatedAvatar } from "../../ui/generatedAvatar";
import { pictureUrl } from "../../ui/pictureUrl";
import { resolveChannelForServer } from "../navigation";
import { setCurrentServer } from "../serverActions";
import { getServerState, useServerStore } from "../serverStoreState";
import type { Server } from "../types";
import { capped, serverUnread } from "./badges";
import { ServerDrawer } from "./ServerDrawer";
import { railHooks, type RailConversation } from "./railHooks";
import { moveInRail, pinAt, RAIL_DRAG_TYPE, readServerDrag, unpin } from "./railOrder";
import { railState, saveRail, useRailLayout } from "./railState";
import { ServerModal } from "./ServerModal";
import "./rail.css";

const LONG_PRESS_MS = 600;
const known = (id: string) => getServerState().servers.some((s) => s.id === id);

/** Opens a server from the rail or the drawer. */
export function openServerFromRail(server: Server, navigate: (to: string) => void): void {
  setCurrentServer(server);
  try {
    sessionStorage.setItem("navigatedFromUI", "true");
  } catch {
    // Without the flag the server page treats the visit as a direct one.
  }
  const channel = resolveChannelForServer(server.id);
  navigate(channel ? `/servers/${encodeURIComponent(server.id)}/channels/${encodeURIComponent(channel.id)}` : `/servers/${encodeURIComponent(server.id)}`);
}

/** Whether the route is one where no server is current. */
export const clearsCurrentServer = (path: string) => path === "/" || path === "/dashboard" || path.startsWith("/dm/");

let callVersion = 0;
const subscribeCall = (fn: () => void) =>
  callAdapter.subscribe(() => {
    callVersion += 1;
    fn();
  });
export const useCallVersion = () => useSyncExternalStore(subscribeCall, () => callVersion);

export function initials(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  return words.slice(0, 3).map((w) => w.charAt(0).toUpperCase()).join("") || "?";
}

/** Whether a rail icon is being dragged; the dragged icon may leave the page on a drop, so its end is also read from the document. */
function useRailDrag(): [boolean, (on: boolean) => void] {
  const [dragging, setDragging] = useState(false);
  useEffect(() => {
    if (!dragging) return;
    const end = () => setDragging(false);
    document.addEventListener("drop", end, true);
    document.addEventListener("dragend", end, true);
    return () => {
      document.removeEventListener("drop", end, true);
      document.removeEventListener("dragend", end, true);
    };
  }, [dragging]);
  return [dragging, setDragging];
}

function useConversations(): readonly RailConversation[] {
  return useSyncExternalStore(railHooks.subscribeConversations, railHooks.conversations);
}

export function ServerList() {
  const { t } = useLingui();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const me = useAuthState((s) => s.user?.id ?? null);
  const servers = useServerStore((s) => s.servers);
  const current = useServerStore((s) => s.currentServer?.id ?? null);
  const totals = useServerStore((s) => s.serverUnreadTotals);
  const mentions = useServerStore((s) => s.mentionCounts);
  const channels = useServerStore((s) => s.serverChannels);
  const dmUnread = useServerStore((s) => s.dmUnreadCounts);
  const layout = useRailLayout();
  useCallVersion();
  const conversations = useConversations();
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [dropGap, setDropGap] = useState<number | null>(null);
  const [dragging, setDragging] = useRailDrag();
  const drawerButton = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (clearsCurrentServer(pathname)) setCurrentServer(null);
  }, [pathname]);

  const byId = new Map(servers.map((s) => [s.id, s]));
  const unreadOf = (id: string) => serverUnread(id, totals, mentions, channels[id]);
  const callServer = callAdapter.callLocation()?.serverId ?? null;
  const drawerUnread = layout.drawer.reduce((n, id) => n + unreadOf(id), 0);
  const drawerVoice = layout.drawer.reduce((n, id) => n + callAdapter.voiceCount(id), 0);
  const unreadDms = conversations.filter((c) => (dmUnread[c.userId] ?? 0) > 0);

  const open = (s: Server) => openServerFromRail(s, (to) => void navigate(to));

  // On touch screens a long press offers to move the icon into the drawer; moving or lifting
  // the finger earlier cancels.
  const press = useRef<ReturnType<typeof setTimeout> | null>(null);
  const cancelPress = () => {
    if (press.current) clearTimeout(press.current);
    press.current = null;
  };
  useEffect(() => cancelPress, []);
  const startPress = (s: Server) => {
    cancelPress();
    press.current = setTimeout(() => {
      press.current = null;
      const name = s.name ?? "";
      void openConfirmDialog({
        title: t`Move to drawer`,
        body: t`${name} moves out of the sidebar. You can drag it back any time.`,
        confirmLabel: t`Move it`,
        cancelLabel: t`Leave it`,
      }).then((ok) => {
        const now = railState.getState();
        if (ok && now.rail.includes(s.id)) saveRail({ pinned: unpin(now, s.id) });
      });
    }, LONG_PRESS_MS);
  };

  const onDrop = (e: DragEvent, gap: number) => {
    e.preventDefault();
    setDropGap(null);
    const drag = readServerDrag((type) => e.dataTransfer.getData(type), known);
    if (!drag) return;
    const now = railState.getState();
    if (drag.fromDrawer) {
      if (now.drawer.includes(drag.serverId)) saveRail({ pinned: pinAt(now, drag.serverId, gap) });
      return;
    }
    const moved = moveInRail(now, drag.serverId, gap);
    if (moved) saveRail(moved);
  };
  const onDropOnDrawer = (e: DragEvent) => {
    e.preventDefault();
    const drag = readServerDrag((type) => e.dataTransfer.getData(type), known);
    const now = railState.getState();
    if (drag && !drag.fromDrawer && now.rail.includes(drag.serverId)) saveRail({ pinned: unpin(now, drag.serverId) });
  };
  const gap = (i: number) => (
    <div
      key={`gap-${i}`}
      className={`rail-gap${dropGap === i ? " rail-gap-active" : ""}`}
      data-gap={i}
      onDragOver={(e) => {
        e.preventDefault();
        setDropGap(i);
      }}
      onDragLeave={() => setDropGap((g) => (g === i ? null : g))}
      onDrop={(e) => onDrop(e, i)}
    />
  );

  const deleteDm = async (c: RailConversation) => {
    const ok = await openConfirmDialog({
      title: t`Delete conversation`,
      body: t`It is removed from your side only — they keep their copy.`,
      confirmLabel: t`Delete Conversation`,
      cancelLabel: t`Keep it`,
      destructive: true,
    });
    if (!ok) return;
    const r = await railHooks.deleteConversation(c.userId);
    if (!r.success) showToast(r.error || t`Couldn't delete the conversation. Try again.`, "error");
  };

  return (
    <nav className="server-rail" aria-label={t`Servers`}>
      <button type="button" className={`rail-home${current === null && (pathname === "/" || pathname === "/dashboard" || pathname.startsWith("/dm/")) ? " rail-active" : ""}`} data-tip={t`Home`} onClick={() => {
        setCurrentServer(null);
        void navigate("/");
      }}>
        <svg viewBox="0 0 24 24" width="24" height="24" aria-hidden="true">
          <path d="M12 3 3 10.5V21h6v-6h6v6h6V10.5z" fill="currentColor" />
        </svg>
      </button>
      {unreadDms.map((c) => {
        const n = dmUnread[c.userId] ?? 0;
        return (
          <button
            key={c.userId}
            type="button"
            className="rail-dm"
            data-dm-user={c.userId}
            data-tip={t`${c.name}: ${n} unread messages`}
            onClick={() => void navigate(`/dm/${encodeURIComponent(c.userId)}`)}
            onContextMenu={(e) => openContextMenu(e, () => <MenuItem danger onSelect={() => void deleteDm(c)}>{t`Delete Conversation`}</MenuItem>)}
          >
            <FallbackPicture src={pictureUrl(c.avatarUrl)} fallback={<img src={generatedAvatar(c.userId)} alt="" />} />
            <span className="rail-badge">{capped(n, 99)}</span>
          </button>
        );
      })}
      <div className="rail-divider" />
      <div className="rail-servers">
        {layout.rail.map((id, i) => {
          const s = byId.get(id);
          if (!s) return null;
          const unread = unreadOf(id);
          const voice = callAdapter.voiceCount(id);
          const here = callServer === id;
          return [
            gap(i),
            <button
              key={id}
              type="button"
              className={`rail-server${current === id ? " rail-active" : ""}`}
              data-server-id={id}
              data-tip={s.name ?? ""}
              draggable
              onClick={() => open(s)}
              onTouchStart={() => startPress(s)}
              onTouchMove={cancelPress}
              onTouchEnd={cancelPress}
              onTouchCancel={cancelPress}
              onContextMenu={(e) => {
                e.preventDefault();
                openServerMenu(id, e.clientX, e.clientY);
              }}
              onDragStart={(e) => {
                setDragging(true);
                e.dataTransfer.setData(RAIL_DRAG_TYPE, JSON.stringify({ serverId: id }));
                e.dataTransfer.setData("text/plain", `corvel-server:${id}`);
                e.dataTransfer.effectAllowed = "move";
              }}
            >
              {s.icon ? <img src={s.icon} alt="" /> : <span className="rail-initials">{initials(s.name ?? "")}</span>}
              {unread > 0 && <span className="rail-badge">{capped(unread, 99)}</span>}
              {voice > 0 && (
                <span className={`rail-voice${here ? " rail-voice-here" : ""}`} title={here ? t`You are connected to voice here` : undefined}>
                  {capped(voice, 9)}
                </span>
              )}
              {me && s.ownerId === me && <span className="rail-owner" aria-label={t`Owner`} />}
            </button>,
          ];
        })}
        {gap(layout.rail.length)}
      </div>
      {/* An empty drawer is only a drop target, so its button shows only while an icon is dragged. */}
      {(layout.drawer.length > 0 || dragging) && (
        <button
          ref={drawerButton}
          type="button"
          className={`rail-drawer-button${drawerOpen ? " rail-active" : ""}`}
          data-tip={layout.drawer.length ? t`${layout.drawer.length} more servers` : t`Drag servers here to hide`}
          aria-expanded={drawerOpen}
          onClick={() => setDrawerOpen((v) => !v)}
          onDragOver={(e) => e.preventDefault()}
          onDrop={onDropOnDrawer}
        >
          {layout.drawer.length > 0 && <span className="rail-drawer-count">{drawerUnread > 0 ? capped(drawerUnread, 99) : layout.drawer.length}</span>}
          {drawerVoice > 0 && <span className="rail-voice">{capped(drawerVoice, 9)}</span>}
        </button>
      )}
      <div className="rail-divider" />
      <button type="button" className="rail-action rail-add" data-tip={t`Add a Server`} aria-label={t`Add a Server`} onClick={() => openModal(ServerModal, {})}>
        +
      </button>
      <button type="button" className="rail-action rail-discover" data-tip={t`Discover Servers`} aria-label={t`Discover Servers`} onClick={() => void navigate("/dashboard?view=discover")}>
        <svg viewBox="0 0 24 24" width="22" height="22" aria-hidden="true">
          <circle cx="12" cy="12" r="9" fill="none" stroke="currentColor" strokeWidth="2" />
          <path d="m15.5 8.5-2 5-5 2 2-5z" fill="currentColor" />
        </svg>
      </button>
      {drawerOpen && (
        <ServerDrawer
          anchor={drawerButton.current}
          ids={layout.drawer}
          unreadOf={unreadOf}
          onOpen={(s) => {
            setDrawerOpen(false);
            open(s);
          }}
          onClose={() => setDrawerOpen(false)}
        />
      )}
    </nav>
  );
}
