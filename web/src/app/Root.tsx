// The main page's root: start-up, then what the window shows (a start-up error, nothing
// while the session restores, a status gate, the signed-in application or the sign-in
// routes), with the dialogs and overlays around it.
import { Suspense, lazy, useCallback, useEffect, useRef, useState } from "react";
import { Outlet, useLocation, useNavigate, useRoutes, type RouteObject } from "react-router";
import { useQueryClient } from "@tanstack/react-query";
import { Toaster } from "sonner";
import { Trans } from "@lingui/react/macro";
import { TEST_HOOKS } from "../core/config";
import { KeybindManager } from "../core/keybinds";
import { restoreActivePack } from "../core/languagePackState";
import { createLogger } from "../core/logger";
import { useAccountStatusChecks, useStatusGate } from "../core/session/accountStatus";
import { initialize } from "../core/session/authActions";
import { useAuthState } from "../core/session/authState";
import { useTokenRefresh } from "../core/session/useTokenRefresh";
import { DialogHost } from "../ui/dialogs";
import { useQuickSwitcherOpen } from "../ui/quickSwitcherStore";
import { toastTop, useToastClearance } from "../ui/toastClearance";
import { useIsMobile, useVisibleHeight } from "../ui/viewport";
import { ErrorBoundary } from "./ErrorBoundary";
import { notificationRoute, useDeepLinks } from "./deepLinks";
import { initializeCriticalPreloading, preloadManager } from "./preloading";
import { rootHooks, rootSession } from "./rootHooks";
import { PRELOAD_ROUTES, SIGNED_IN_BARE_ROUTES, SIGNED_IN_ROUTES, SIGNED_OUT_ROUTES } from "./routes";
import { registerShortcuts } from "./shortcuts";
import { rootSlots } from "./slots";
import { hideSplash } from "./splashControl";
import { cleanStorage, clearSessionStorageExceptKept, documentTitle } from "./startup";
import { registerTestHook } from "./testHooks";

const log = createLogger("App");
const SPLASH_LIMIT_MS = 5000;
const SERVER_WAIT_MS = 15_000;
const FOCUS_INBOX_MS = 300;
const ROUTE_INBOX_MS = 2500;

const QuickSwitcher = lazy(() => import("./QuickSwitcher"));
// Loaded with the wiring (main.tsx) before the root mounts: it brings every area's processors.
const RealtimeLayer = lazy(() => import("./RealtimeLayer").then((m) => ({ default: m.RealtimeLayer })));
// Both only show after a sign-in, so they load after the first paint.
const WelcomeFlow = lazy(() => import("../auth/WelcomeFlow").then((m) => ({ default: m.WelcomeFlow })));
const BirthYearPrompt = lazy(() => import("../auth/BirthYearPrompt").then((m) => ({ default: m.BirthYearPrompt })));
const PendingVerification = lazy(() => import("../auth/pages/PendingVerification"));

let started: Promise<void> | null = null;

/** Start-up steps 1 to 3, once per page load. */
function startUp(): Promise<void> {
  started ??= (async () => {
    cleanStorage();
    // The cache manager tells a new browser session at load, so it loads after the clean-up.
    const cache = await import("../core/cacheManager");
    if (cache.initializeCacheManagement().isNewSession) rootHooks.clearCachedMessages();
    rootHooks.restoreTheme();
    await initialize();
  })();
  return started;
}

function StartupError({ error }: { error: Error }) {
  return (
    <div className="error-boundary screen-cover" role="alert">
      <div className="error-boundary-box">
        <h2>
          <Trans>Corvel could not start</Trans>
        </h2>
        <p>{error.message}</p>
        <button type="button" className="button button-primary" onClick={() => window.location.reload()}>
          <Trans>Retry</Trans>
        </button>
      </div>
    </div>
  );
}

function ThrowInRender() {
  const [armed, setArmed] = useState(false);
  useEffect(() => registerTestHook("throwInRender", () => setArmed(true)), []);
  if (armed) throw new Error("Render failure requested by a test");
  return null;
}

function LayoutFrame() {
  const { Layout } = rootSlots;
  return (
    <ErrorBoundary name="App">
      <Layout>
        <Outlet />
      </Layout>
    </ErrorBoundary>
  );
}

const SIGNED_IN_TABLE: RouteObject[] = [...SIGNED_IN_BARE_ROUTES, { element: <LayoutFrame />, children: SIGNED_IN_ROUTES }];

function SignedInRoutes() {
  return useRoutes(SIGNED_IN_TABLE);
}

function SignedOutRoutes() {
  return useRoutes(SIGNED_OUT_ROUTES);
}

/** Steps of a signed-in session: once-per-session work, title, inbox, shortcuts. */
function useSignedInEffects(userId: string | null, gated: boolean) {
  const navigate = useNavigate();
  const location = useLocation();
  const queryClient = useQueryClient();
  const pathname = useRef(location.pathname);
  pathname.current = location.pathname;

  useEffect(() => {
    if (!userId || gated || rootSession.onceDone) return;
    rootSession.onceDone = true;
    rootHooks.resetUnread();
    let done = false;
    const finish = () => {
      done = true;
      off();
      clearTimeout(timer);
    };
    const check = () => {
      if (done) return;
      const servers = rootHooks.getServers();
      if (servers.length === 0) return;
      finish();
      preloadManager.preloadUserAssets([], servers.map((s) => ({ iconUrl: s.icon })));
      void Promise.resolve(rootHooks.loadBlockedUsers()).catch((e: unknown) => log.warn("Loading blocked users failed:", e));
    };
    const off = rootHooks.subscribeServers(check);
    const timer = setTimeout(finish, SERVER_WAIT_MS);
    check();
  }, [userId, gated]);

  useEffect(() => {
    if (!userId || !queryClient || rootSession.queryStepsDone) return;
    rootSession.queryStepsDone = true;
    void Promise.resolve(rootHooks.fetchSavedMessages()).catch((e: unknown) => log.warn("Saved messages fetch failed:", e));
    void restoreActivePack();
    rootHooks.startActivityDetection();
    rootHooks.startGameIntegrations();
    rootHooks.startChatOverlayFeed();
  }, [userId, queryClient]);

  useEffect(() => {
    if (!userId) return;
    return () => {
      rootHooks.stopActivityDetection();
      rootHooks.stopChatOverlayFeed();
    };
  }, [userId]);

  useEffect(() => {
    if (!userId) {
      document.title = "Corvel";
      return;
    }
    const update = () => {
      const { channels, directMessages } = rootHooks.getUnreadTotals();
      document.title = documentTitle(channels, directMessages);
    };
    update();
    return rootHooks.subscribeUnread(update);
  }, [userId]);

  useEffect(() => {
    if (!userId) return;
    const refresh = () => void Promise.resolve(rootHooks.refreshInboxCount()).catch(() => {});
    refresh();
    let timer: ReturnType<typeof setTimeout> | undefined;
    const onFocus = () => {
      clearTimeout(timer);
      timer = setTimeout(refresh, FOCUS_INBOX_MS);
    };
    window.addEventListener("focus", onFocus);
    return () => {
      window.removeEventListener("focus", onFocus);
      clearTimeout(timer);
    };
  }, [userId]);

  useEffect(() => {
    if (!userId || rootHooks.getInboxCount() <= 0) return;
    const timer = setTimeout(() => void Promise.resolve(rootHooks.refreshInboxCount()).catch(() => {}), ROUTE_INBOX_MS);
    return () => clearTimeout(timer);
  }, [userId, location.pathname]);

  useEffect(() => {
    if (!userId) return;
    registerShortcuts((to) => void navigate(to), () => pathname.current);
    return () => KeybindManager.destroy();
  }, [userId, navigate]);
}

export function Root() {
  const navigate = useNavigate();
  const [error, setError] = useState<Error | null>(null);
  const [gaveUp, setGaveUp] = useState(false);
  const storeLoading = useAuthState((s) => s.isLoading);
  // Only the first settling counts: a sign-in sets the store loading again, and blanking then
  // would unmount the form and lose what was typed.
  const [settled, setSettled] = useState(false);
  useEffect(() => {
    if (!storeLoading) setSettled(true);
  }, [storeLoading]);
  const isLoading = storeLoading && !settled;
  const signedIn = useAuthState((s) => s.isAuthenticated);
  const userId = useAuthState((s) => (s.isAuthenticated ? (s.user?.id ?? null) : null));
  const gate = useStatusGate();
  const switcherOpen = useQuickSwitcherOpen();
  const mobile = useIsMobile();
  const toastClearance = useToastClearance();
  const lastUser = useRef<string | null>(null);

  useEffect(() => {
    performance.mark("corvel:root-render");
    startUp().catch((e: unknown) => setError(e instanceof Error ? e : new Error(String(e))));
    const timer = setTimeout(() => setGaveUp(true), SPLASH_LIMIT_MS);
    if ("serviceWorker" in navigator) navigator.serviceWorker.register("/sw.js").catch(() => {});
    initializeCriticalPreloading(PRELOAD_ROUTES);
    return () => clearTimeout(timer);
  }, []);

  useVisibleHeight();
  useTokenRefresh();
  useAccountStatusChecks();

  const go = useCallback((to: string) => void navigate(to), [navigate]);
  useEffect(() => {
    rootHooks.setNavigationFunction((to, opts) => void navigate(to, opts));
    return () => rootHooks.setNavigationFunction(null);
  }, [navigate]);
  useDeepLinks(go, !isLoading);

  useEffect(() => {
    if (!userId) return;
    if (lastUser.current !== null && lastUser.current !== userId) {
      clearSessionStorageExceptKept();
      rootHooks.clearServerData();
    }
    lastUser.current = userId;
  }, [userId]);

  useEffect(() => {
    const onClick = (e: Event) => {
      const to = notificationRoute((e as CustomEvent).detail);
      if (to) go(to);
    };
    window.addEventListener("notificationClicked", onClick);
    return () => window.removeEventListener("notificationClicked", onClick);
  }, [go]);

  useSignedInEffects(userId, gate !== null);

  const waiting = isLoading && !gaveUp && !error;
  useEffect(() => {
    if (!waiting) hideSplash();
  }, [waiting]);
  useEffect(() => {
    if (!isLoading) performance.mark(signedIn ? "corvel:signed-in-render" : "corvel:signed-out-render");
  }, [signedIn, isLoading]);

  // Past the splash's limit the page stays empty until the store settles, so a pending
  // restore never sends a signed-in path to the sign-in page.
  const view = isLoading ? "loading" : signedIn ? "signed-in" : "signed-out";
  const S = rootSlots;
  let content = null;
  if (error) content = <StartupError error={error} />;
  else if (isLoading) content = null;
  else if (gate)
    content = (
      <Suspense fallback={null}>
        <PendingVerification type={gate.type} underage={gate.underage} />
      </Suspense>
    );
  else if (signedIn) content = <SignedInRoutes />;
  else content = <SignedOutRoutes />;

  return (
    <div className="app-root" data-view={error ? "error" : view} data-mobile={mobile}>
      <S.TitleStrip />
      <Toaster position="top-right" theme="dark" offset={{ top: toastTop(toastClearance) }} />
      <Suspense fallback={null}>
        <RealtimeLayer />
      </Suspense>
      <S.UpdateOverlay />
      {signedIn && !gate && (
        <Suspense fallback={null}>
          <WelcomeFlow joinServer={(id) => rootHooks.joinServerByInvite(id)} />
          <BirthYearPrompt />
        </Suspense>
      )}
      {content}
      {signedIn && (
        <>
          <S.CallNotification />
          <S.CallSounds />
          {switcherOpen && (
            <Suspense fallback={null}>
              <QuickSwitcher />
            </Suspense>
          )}
          <S.ModalStack />
        </>
      )}
      <DialogHost />
      {signedIn && (
        <>
          <S.PushPrompt />
          <S.IntegrationOverlays />
          <S.MatchRecapOverlay />
        </>
      )}
      <S.ContextMenu />
      <S.TooltipLayer />
      <S.LinkDialog />
      {TEST_HOOKS && <ThrowInRender />}
    </div>
  );
}
