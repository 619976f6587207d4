// The signed-in frame: notification banner, then the main row (rail, direct-message
// sidebar, content) with the overlays other areas draw, and a bottom bar in narrow windows.
import { useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore, type ReactNode } from "react";
import { Link, useLocation } from "react-router";
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { useLingui } from "@lingui/react/macro";
import { callAdapter } from "../../calls";
import { createLogger } from "../../core/logger";
import { setActiveServer } from "../../servers";
import { ServerMenuHost } from "../../ui/overlays";
import { useIsMobile } from "../../ui/viewport";
import { ResourceDock } from "./ResourceDock";
import { DmSidebar } from "./DmSidebar";
import { NotificationBanner } from "./NotificationBanner";
import { bottomNavRoute, sidebarRoute } from "./dmRows";
import { layoutHooks, layoutSlots } from "./layoutHooks";
import { routeTarget } from "./tabStore";
import { useTabRouteSync } from "./useTabRouteSync";
import "./appLayout.css";

const log = createLogger("Layout");

/** The narrow window's sidebar drawer; a route change closes it. */
export const sidebarDrawer = createStore<{ open: boolean }>()(() => ({ open: false }));
export const openSidebarDrawer = () => sidebarDrawer.setState({ open: true });
const closeSidebarDrawer = () => sidebarDrawer.setState({ open: false });

/** The open server as the route gives it, or null. */
function openServerId(pathname: string): string | null {
  const t = routeTarget(pathname);
  return t?.kind === "server" ? t.serverId : null;
}

/** Sends every change of the open server to the gateway; leaving the call's server forgets its voice details. */
export function openServerChanged(before: string | null | undefined, now: string | null): void {
  if (before === now) return;
  if (before && now && callAdapter.callLocation()?.serverId === before) callAdapter.clearVoiceDetails();
  setActiveServer(now);
}

function useOpenServer(pathname: string) {
  const last = useRef<string | null | undefined>(undefined);
  const server = openServerId(pathname);
  useEffect(() => {
    openServerChanged(last.current, server);
    last.current = server;
  }, [server]);
}

function useMarkOpenConversationRead(pathname: string) {
  const dm = routeTarget(pathname);
  const userId = dm?.kind === "dm" ? dm.userId : null;
  useEffect(() => {
    if (!userId) return;
    layoutHooks.markDmRead(userId).catch((e: unknown) => log.error("Error marking DM as read:", e));
  }, [userId]);
}

function BottomNav() {
  const { t } = useLingui();
  const counts = useSyncExternalStore(layoutHooks.subscribeCounts, layoutHooks.getCounts);
  const dmUnread = Object.values(counts.dmUnreadCounts).reduce<number>((a, b) => a + Math.max(0, b ?? 0), 0);
  const pendingRequests = layoutHooks.pendingFriendRequests();
  return (
    <nav className="bottom-nav" aria-label={t`Navigation`}>
      <Link to="/dashboard" className="bottom-nav-item">
        {t`Chats`}
        {dmUnread > 0 && (
          <span className="count-badge bottom-nav-badge" aria-label={t`${dmUnread} unread`}>
            {dmUnread}
          </span>
        )}
      </Link>
      <Link to="/dashboard?view=friends" className="bottom-nav-item">
        {t`Friends`}
        {pendingRequests > 0 && (
          <span className="count-badge bottom-nav-badge" aria-label={t`${pendingRequests} friend requests`}>
            {pendingRequests}
          </span>
        )}
      </Link>
      <Link to="/settings" className="bottom-nav-item">
        {t`Settings`}
      </Link>
    </nav>
  );
}

export function AppLayout({ children }: { children?: ReactNode }) {
  const { pathname } = useLocation();
  const narrow = useIsMobile();
  const drawer = useStore(sidebarDrawer, (s) => s.open);
  const [, refresh] = useState(0);
  useTabRouteSync();
  useOpenServer(pathname);
  useMarkOpenConversationRead(pathname);

  useEffect(() => {
    closeSidebarDrawer();
  }, [pathname]);
  useEffect(() => layoutHooks.subscribeSocial(() => refresh((n) => n + 1)), []);

  const inConversation = pathname.startsWith("/dm/");
  const railHidden = layoutHooks.railHidden();
  const showRail = !railHidden && !(narrow && inConversation);
  const sidebarHere = sidebarRoute(pathname) && !railHidden;
  const showSidebar = sidebarHere && !narrow;
  const showBottomNav = narrow && bottomNavRoute(pathname);
  const workspace = layoutHooks.workspaceActive() && !narrow;
  const onRight = layoutHooks.sidebarOnRight();

  // The height comes from the style sheet on this marker; inline properties are the theme's.
  useLayoutEffect(() => {
    const root = document.documentElement;
    if (showBottomNav) root.setAttribute("data-bottom-nav", "");
    else root.removeAttribute("data-bottom-nav");
    return () => root.removeAttribute("data-bottom-nav");
  }, [showBottomNav]);

  const S = layoutSlots;
  const sidebar = showSidebar && (
    <>
      <DmSidebar narrow={false} />
      <S.SidebarResizeHandle />
    </>
  );
  return (
    <div className="app-layout" data-narrow={narrow}>
      <S.LayoutEditorOverlay />
      {!narrow && <S.LayoutStyleControls />}
      <NotificationBanner />
      <div className={`layout-main${onRight ? " layout-sidebar-right" : ""}`}>
        <S.AudioRenderer />
        <ResourceDock />
        <S.MicPermissionModal />
        {showRail && <S.ServerRail />}
        {!onRight && sidebar}
        <main className="layout-content">{workspace ? <S.Workspace /> : children}</main>
        {onRight && sidebar}
      </div>
      {narrow && sidebarHere && drawer && (
        <div className="layout-drawer">
          <div className="layout-drawer-backdrop" onClick={closeSidebarDrawer} />
          <DmSidebar narrow />
        </div>
      )}
      <ServerMenuHost items={(serverId, close) => <S.ServerMenuItems serverId={serverId} close={close} />} />
      <S.ServerProfileDialog />
      <S.ProfileCard />
      <S.CallIndicator />
      <S.PointsToasts />
      {showBottomNav && <BottomNav />}
    </div>
  );
}
