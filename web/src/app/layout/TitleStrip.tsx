// The frameless window's own title strip: tabs of servers and conversations, "New tab",
// a drag area, the slots of other areas and the window buttons. Desktop shell only.
import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore, type DragEvent, type MouseEvent } from "react";
import { useNavigate } from "react-router";
import { useLingui } from "@lingui/react/macro";
import { isDesktopHost } from "../../host";
import { onResized } from "../../host/window";
import { useAuthState } from "../../core/session/authState";
import { layoutHooks, layoutSlots } from "./layoutHooks";
import { NewTabPicker } from "./NewTabPicker";
import { tabCounts, tabMarks } from "./tabCounts";
import { useNameSources, useTabUser, userName } from "./tabNames";
import { expectTabRoute } from "./useTabRouteSync";
import { acceptsDrag, neighbourAfterClose, openTabFor, parseDrop, tabRoute, tabStore, useTabStore, type Tab } from "./tabStore";
import { followFrameColor } from "./frameColor";
import { closeWindow, maximizeWindow, minimizeWindow, readRestorable } from "./windowActions";
import { CloseIcon } from "../../ui/icons";
import { EmojiText } from "../../ui/emoji";
import "./titleStrip.css";
import { FallbackPicture } from "../../ui/FallbackPicture";
import { generatedAvatar } from "../../ui/generatedAvatar";
import { pictureUrl } from "../../ui/pictureUrl";

const TAB_DRAG = "application/x-corvel-tab";
const isMac = () => /Mac/i.test(navigator.platform || navigator.userAgent);

function useCounts() {
  return useSyncExternalStore(layoutHooks.subscribeCounts, layoutHooks.getCounts);
}

const TabView = memo(function TabView({ tab, active, index, onOpen, onClose }: { tab: Tab; active: boolean; index: number; onOpen: (t: Tab) => void; onClose: (t: Tab) => void }) {
  const { t } = useLingui();
  useNameSources();
  const counts = useCounts();
  const user = useTabUser(tab.kind === "dm" ? tab.targetId : null);
  let name: string;
  let icon: string | null | undefined;
  if (tab.kind === "server") {
    const server = layoutHooks.getServers().find((s) => s.id === tab.targetId);
    name = !server ? t`Loading…` : server.name || t`Unknown server`;
    icon = server?.icon;
  } else {
    name = userName(user) ?? t`Loading…`;
    icon = user?.avatarUrl;
  }
  const c = tabCounts(tab, counts);
  const marks = tabMarks(c, active);
  const displayName = name;
  const unreadTotal = c.unread;
  const tip = unreadTotal > 0 ? t`${displayName} · ${unreadTotal} unread` : name;
  return (
    <div
      className={`strip-tab${active ? " strip-tab-active" : ""}${marks.bold ? " strip-tab-unread" : ""}`}
      role="tab"
      aria-selected={active}
      data-tab-id={tab.id}
      data-tab-kind={tab.kind}
      data-tip={tip}
      data-tip-pos="bottom"
      draggable
      onDragStart={(e) => {
        e.dataTransfer.setData(TAB_DRAG, String(index));
        e.dataTransfer.effectAllowed = "move";
      }}
      onMouseDown={(e) => {
        if (e.button === 1) e.preventDefault();
      }}
      onAuxClick={(e) => {
        if (e.button === 1) onClose(tab);
      }}
      onClick={() => {
        if (!active) onOpen(tab);
      }}
    >
      <span className={`strip-tab-icon${tab.kind === "dm" ? " strip-tab-avatar" : ""}`} aria-hidden="true">
        <FallbackPicture
          src={tab.kind === "dm" ? pictureUrl(icon) : icon}
          fallback={tab.kind === "dm" ? <img src={generatedAvatar(tab.targetId)} alt="" draggable={false} /> : <span>{name.trim().charAt(0).toUpperCase() || "?"}</span>}
        />
      </span>
      <span className="strip-tab-name"><EmojiText text={name} /></span>
      {marks.badge && <span className="count-badge strip-tab-badge">{marks.badge}</span>}
      {marks.dot && <span className="strip-tab-dot" aria-hidden="true" />}
      <button
        type="button"
        className="strip-tab-close"
        aria-label={t`Close tab`}
        onClick={(e) => {
          e.stopPropagation();
          onClose(tab);
        }}
      >
        <CloseIcon />
      </button>
    </div>
  );
});

function WindowButtons() {
  const { t } = useLingui();
  const [restorable, setRestorable] = useState(false);
  useEffect(() => {
    let live = true;
    const read = () =>
      void readRestorable().then((v) => {
        if (live) setRestorable(v);
      });
    read();
    let off: (() => void) | null = null;
    onResized(read).then(
      (u) => (live ? (off = u) : u()),
      () => {},
    );
    return () => {
      live = false;
      off?.();
    };
  }, []);
  const max = restorable ? t`Restore` : t`Maximize`;
  return (
    <div className="strip-window-buttons">
      <button type="button" className="strip-window-button" aria-label={t`Minimize`} data-tip={t`Minimize`} data-tip-pos="bottom" onClick={() => void minimizeWindow()}>
        <svg viewBox="0 0 10 10" width="10" height="10" aria-hidden="true">
          <path d="M0 5h10" stroke="currentColor" />
        </svg>
      </button>
      <button type="button" className="strip-window-button" aria-label={max} data-tip={max} data-tip-pos="bottom" onClick={() => void maximizeWindow()}>
        <svg viewBox="0 0 10 10" width="10" height="10" aria-hidden="true" fill="none" stroke="currentColor">
          {restorable ? <path d="M2.5 2.5V.5h7v7h-2M.5 2.5h7v7h-7z" /> : <rect x=".5" y=".5" width="9" height="9" />}
        </svg>
      </button>
      <button type="button" className="strip-window-button strip-window-close" aria-label={t`Close`} data-tip={t`Close`} data-tip-pos="bottom" onClick={() => void closeWindow()}>
        <svg viewBox="0 0 10 10" width="10" height="10" aria-hidden="true">
          <path d="M0 0l10 10M10 0L0 10" stroke="currentColor" />
        </svg>
      </button>
    </div>
  );
}

function SignedInTabs() {
  const { t } = useLingui();
  const navigate = useNavigate();
  const tabs = useTabStore((s) => s.tabs);
  const activeTabId = useTabStore((s) => s.activeTabId);
  const [picker, setPicker] = useState<DOMRect | null>(null);
  const newTab = useRef<HTMLButtonElement>(null);

  // Stable handlers: a route change re-renders only the tabs whose state changed.
  const nav = useRef(navigate);
  nav.current = navigate;
  const go = useCallback((route: string) => {
    expectTabRoute(route);
    void nav.current(route);
  }, []);
  const open = useCallback(
    (tab: Tab) => {
      tabStore.getState().setActive(tab.id);
      go(tabRoute(tab));
    },
    [go],
  );
  const close = useCallback(
    (tab: Tab) => {
      const s = tabStore.getState();
      const index = s.tabs.findIndex((x) => x.id === tab.id);
      const wasActive = s.activeTabId === tab.id;
      const next = wasActive ? neighbourAfterClose(s.tabs, index) : null;
      s.closeTab(tab.id);
      if (wasActive) go(next ? tabRoute(next) : "/dashboard");
    },
    [go],
  );
  const reorder = (from: number, to: number) => {
    const list = [...tabStore.getState().tabs];
    // The index comes from drag data, which any program can set.
    if (!Number.isInteger(from) || from < 0 || from >= list.length) return;
    const [moved] = list.splice(from, 1);
    if (!moved) return;
    list.splice(to, 0, moved);
    tabStore.getState().setTabs(list);
  };

  return (
    <>
      <div
        className="strip-tabs"
        role="tablist"
        onDragOver={(e) => {
          if (e.dataTransfer.types.includes(TAB_DRAG)) e.preventDefault();
        }}
        onDrop={(e) => {
          const raw = e.dataTransfer.getData(TAB_DRAG);
          if (!raw) return;
          e.preventDefault();
          e.stopPropagation();
          const target = (e.target as Element).closest("[data-tab-id]");
          const to = target ? tabStore.getState().tabs.findIndex((x) => x.id === target.getAttribute("data-tab-id")) : tabs.length - 1;
          reorder(Number(raw), to < 0 ? tabs.length - 1 : to);
        }}
      >
        {tabs.map((tab, i) => (
          <TabView key={tab.id} tab={tab} index={i} active={tab.id === activeTabId} onOpen={open} onClose={close} />
        ))}
      </div>
      <button
        ref={newTab}
        type="button"
        className="strip-new-tab"
        aria-label={t`New tab`}
        data-tip={t`New tab`}
        data-tip-pos="bottom"
        aria-expanded={picker !== null}
        onClick={() => setPicker(picker ? null : (newTab.current?.getBoundingClientRect() ?? null))}
      >
        +
      </button>
      {picker && (
        <NewTabPicker
          anchor={picker}
          ignore={newTab}
          onPick={(target) => {
            setPicker(null);
            go(openTabFor(target));
          }}
          onClose={() => setPicker(null)}
        />
      )}
    </>
  );
}

export function TitleStrip() {
  const signedIn = useAuthState((s) => s.isAuthenticated);
  const navigate = useNavigate();
  const [dragOver, setDragOver] = useState(false);
  const desktop = isDesktopHost();
  const mac = isMac();
  const { UpdateIndicator, EditLayoutToggle } = layoutSlots;

  useLayoutEffect(() => {
    if (!desktop) return;
    // A marker, not an inline property: inline custom properties belong to the theme,
    // which clears and restores them as a set.
    const root = document.documentElement;
    root.setAttribute("data-title-strip", "");
    const stop = followFrameColor();
    return () => {
      root.removeAttribute("data-title-strip");
      stop();
    };
  }, [desktop]);

  if (!desktop) return null;

  const acceptable = (e: DragEvent) => signedIn && !e.dataTransfer.types.includes(TAB_DRAG) && acceptsDrag(e.dataTransfer.types);
  const onDrop = (e: DragEvent) => {
    setDragOver(false);
    if (!acceptable(e)) return;
    e.preventDefault();
    const target = parseDrop(e.dataTransfer);
    if (!target) return;
    const route = openTabFor(target);
    expectTabRoute(route);
    void navigate(route);
  };
  const stopDrag = (e: MouseEvent) => e.stopPropagation();

  return (
    <header
      className={`title-strip${dragOver ? " title-strip-drop" : ""}`}
      data-platform={mac ? "mac" : "other"}
      onDragOver={(e) => {
        if (!acceptable(e)) return;
        e.preventDefault();
        if (!dragOver) setDragOver(true);
      }}
      onDragLeave={(e) => {
        if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setDragOver(false);
      }}
      onDrop={onDrop}
    >
      <div className="title-strip-band" data-drag-region="" aria-hidden="true" />
      <div className={`title-strip-spacer${mac ? " title-strip-spacer-mac" : ""}`} data-drag-region="" />
      {signedIn && <SignedInTabs />}
      <div className="title-strip-fill" data-drag-region="" />
      <div className="title-strip-slots" onMouseDown={stopDrag}>
        <UpdateIndicator />
        {signedIn && <EditLayoutToggle />}
      </div>
      {!mac && <WindowButtons />}
    </header>
  );
}
