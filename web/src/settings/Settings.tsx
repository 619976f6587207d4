// The settings screen: the navigation list of tabs and the chosen tab's content.
import { Suspense, useCallback, useEffect, useRef, useState } from "react";
import { useLocation, useNavigate } from "react-router";
import { useQueryClient, type QueryKey } from "@tanstack/react-query";
import { useLingui } from "@lingui/react/macro";
import { logout } from "../core/session/authActions";
import { createLogger } from "../core/logger";
import { isDesktopHost } from "../host";
import { loadPreferencesForSettings } from "../notifications";
import { useIsMobile } from "../ui/viewport";
import { dropDesktopSwitchLoad, loadDesktopSwitches } from "./desktopSwitches";
import { NAV_SEARCH_ATTR, escapeClosesSettings } from "./escapeRule";
import { settingsGuards } from "./settingsGuards";
import { TabIcon } from "./TabIcon";
import { SESSIONS_KEY, TOTP_STATUS_KEY } from "./security/securityApi";
import { TAB_CONTENTS } from "./tabContents";
import { filterGroups, initialTab, queryTab, tabHeading } from "./tabTable";
import "./settings.css";

const log = createLogger("Settings");

/** What selecting a tab loads, each time it is selected. */
function loadFor(id: string): void {
  if (id === "notifications" || id === "dms") void loadPreferencesForSettings();
}

// These tabs load as they mount; chosen again while shown, they stay mounted and load anew.
const RELOADED_WHEN_CHOSEN_AGAIN: ReadonlyMap<string, QueryKey> = new Map<string, QueryKey>([
  ["sessions", SESSIONS_KEY],
  ["password", TOTP_STATUS_KEY],
]);

function TabContent({ id }: { id: string }) {
  const Content = Object.hasOwn(TAB_CONTENTS, id) ? TAB_CONTENTS[id] : null;
  if (!Content) return null;
  return (
    <Suspense fallback={null}>
      <Content />
    </Suspense>
  );
}

export default function Settings() {
  const { t, i18n } = useLingui();
  const location = useLocation();
  const navigate = useNavigate();
  const mobile = useIsMobile();
  const desktop = isDesktopHost();
  // The selection counts up, so choosing the same tab again loads again.
  const [selected, setSelected] = useState(() => ({ id: initialTab(location.state, location.search), n: 0 }));
  const [query, setQuery] = useState("");
  const [showNav, setShowNav] = useState(true);

  const select = useCallback((id: string) => setSelected((s) => ({ id, n: s.n + 1 })), []);

  const mounted = useRef(false);
  useEffect(() => {
    if (!mounted.current) {
      mounted.current = true;
      return;
    }
    const id = queryTab(location.search);
    if (id) select(id);
  }, [location.key, location.search, select]);

  const queryClient = useQueryClient();
  const handled = useRef<typeof selected | null>(null);
  useEffect(() => {
    const before = handled.current;
    if (before === selected) return; // the same selection, its effect run again
    handled.current = selected;
    loadFor(selected.id);
    const key = before?.id === selected.id ? RELOADED_WHEN_CHOSEN_AGAIN.get(selected.id) : undefined;
    if (key) void queryClient.invalidateQueries({ queryKey: key });
  }, [selected, queryClient]);

  useEffect(() => {
    void loadDesktopSwitches();
    return dropDesktopSwitchLoad;
  }, []);

  const close = useCallback(() => navigate("/dashboard"), [navigate]);

  useEffect(() => {
    // The page is judged before any handler runs (a dialog that Escape closes is gone by
    // the time the key reaches the window), and whether one handled it at the end.
    let closes = false;
    const before = (e: KeyboardEvent) => {
      closes = escapeClosesSettings(e, settingsGuards.getState());
    };
    const after = (e: KeyboardEvent) => {
      if (closes && !e.defaultPrevented) close();
      closes = false;
    };
    window.addEventListener("keydown", before, true);
    window.addEventListener("keydown", after);
    return () => {
      window.removeEventListener("keydown", before, true);
      window.removeEventListener("keydown", after);
    };
  }, [close]);

  const signOut = async () => {
    try {
      await logout();
    } catch (e) {
      log.warn("Log out failed:", e);
    }
    navigate("/login");
  };

  const groups = filterGroups(query, (d) => i18n._(d), desktop);
  const heading = tabHeading(selected.id);
  const navQuery = query;

  const nav = (
    <nav className="settings-nav" aria-label={t`Settings`}>
      {mobile && (
        <div className="settings-nav-top">
          <h1 className="settings-nav-title">{t`Settings`}</h1>
          <button type="button" className="settings-close" aria-label={t`Close settings`} onClick={close}>
            <TabIcon name="close" />
          </button>
        </div>
      )}
      <input
        type="search"
        className="settings-input settings-nav-search"
        {...{ [NAV_SEARCH_ATTR]: "" }}
        aria-label={t`Search settings`}
        placeholder={t`Search`}
        value={query}
        onChange={(e) => setQuery(e.target.value)}
      />
      {groups.length === 0 && <p className="settings-nav-empty">{t`No settings match “${navQuery}”.`}</p>}
      {groups.map((g, i) => (
        <div className="settings-nav-group" key={g.heading ? g.heading.id : `group-${i}`}>
          {g.heading && <div className="settings-nav-heading">{i18n._(g.heading)}</div>}
          {g.tabs.map((tab) => (
            <button
              key={tab.id}
              type="button"
              className={`settings-nav-item${tab.id === selected.id ? " settings-nav-item-selected" : ""}${tab.id === "delete-account" ? " settings-nav-item-danger" : ""}`}
              aria-current={tab.id === selected.id ? "page" : undefined}
              data-tab={tab.id}
              onClick={() => {
                select(tab.id);
                if (mobile) setShowNav(false);
              }}
            >
              <TabIcon name={tab.icon} />
              <span>{i18n._(tab.label)}</span>
            </button>
          ))}
        </div>
      ))}
      {query === "" && (
        <button type="button" className="settings-nav-item settings-nav-logout" onClick={() => void signOut()}>
          <TabIcon name="logout" />
          <span>{t`Log Out`}</span>
        </button>
      )}
    </nav>
  );

  const pane = (
    <main className="settings-pane">
      {mobile && (
        <button type="button" className="settings-button settings-back" onClick={() => setShowNav(true)}>
          <TabIcon name="back" />
          {t`Back to settings`}
        </button>
      )}
      <header className="settings-pane-head">
        <h2 className="settings-pane-title">{i18n._(heading.title)}</h2>
        <p className="settings-pane-subtitle">{i18n._(heading.subtitle)}</p>
      </header>
      <div className="settings-pane-body" data-selected-tab={selected.id}>
        <TabContent key={selected.id} id={selected.id} />
      </div>
    </main>
  );

  if (mobile) return <div className="settings-screen settings-screen-narrow">{showNav ? nav : pane}</div>;

  return (
    <div className="settings-screen">
      <div className="settings-nav-column">{nav}</div>
      {pane}
      <div className="settings-close-column">
        <button type="button" className="settings-close" aria-label={t`Close settings`} aria-keyshortcuts="Escape" onClick={close}>
          <TabIcon name="close" />
        </button>
        <span className="settings-close-key" aria-hidden="true">
          ESC
        </span>
      </div>
    </div>
  );
}
