// Both route tables of the main page, as data: signed in (most inside the layout) and
// signed out (the sign-in screens inside the hand-over guard).
import { Suspense, lazy, useEffect, useRef, type ComponentType, type ReactNode } from "react";
import { Navigate, useLocation, useNavigate, useParams, type RouteObject } from "react-router";
import { Trans } from "@lingui/react/macro";
import { AuthHandoffGuard } from "../auth";
import { PREVIEW_URL, TEST_HOOKS } from "../core/config";
import { createLogger } from "../core/logger";
import { isDesktopHost } from "../host";
import { openUrl } from "../host/opener";
import { legacyServerPath } from "./startup";
import "./routes.css";

const log = createLogger("Routes");

function ScreenSpinner({ name }: { name: string }) {
  return (
    <div className="screen-spinner" role="status">
      <span className="screen-spinner-wheel" aria-hidden="true" />
      <Trans>Loading {name}...</Trans>
    </div>
  );
}

type Loader = () => Promise<{ default: ComponentType<Record<string, unknown>> }>;
const cache = new Map<Loader, ComponentType<Record<string, unknown>>>();

/** A lazily loaded screen with the spinner's name (null: no placeholder). */
function screen(name: string | null, load: Loader, props: Record<string, unknown> = {}): ReactNode {
  let C = cache.get(load);
  if (!C) {
    C = lazy(load);
    cache.set(load, C);
  }
  return (
    <Suspense fallback={name === null ? null : <ScreenSpinner name={name} />}>
      <C {...props} />
    </Suspense>
  );
}

const empty = () => import("./EmptyScreen") as unknown as ReturnType<Loader>;
const later = (name: string | null, id: string) => screen(name, empty, { screen: id });

const Settings = () => import("../settings/Settings") as unknown as ReturnType<Loader>;
const DirectMessage = () => import("../social/dm/DirectMessage") as unknown as ReturnType<Loader>;
const ServerPage = () => import("../servers/page/ServerPage").then((m) => ({ default: m.ServerPage })) as unknown as ReturnType<Loader>;
const Profile = () => import("../social/profilePage/ProfilePage") as unknown as ReturnType<Loader>;
const Dashboard = () => import("../social/home/Dashboard") as unknown as ReturnType<Loader>;
const Saved = () => import("../messages/search/SavedMessages") as unknown as ReturnType<Loader>;
const Inbox = () => import("../notifications/Notifications") as unknown as ReturnType<Loader>;
const TestMessages = () => import("./TestMessagePage") as unknown as ReturnType<Loader>;
const TestSearch = () => import("./TestSearchPage") as unknown as ReturnType<Loader>;
const TestExpressions = () => import("./TestExpressionsPage") as unknown as ReturnType<Loader>;
const TestServerTools = () => import("./TestServerToolsPage") as unknown as ReturnType<Loader>;
const Invite = () => import("../servers/invite/InvitePage") as unknown as ReturnType<Loader>;
const Discovery = () => import("../servers/discovery/ServerDiscovery") as unknown as ReturnType<Loader>;
const Login = () => import("../auth/pages/Login") as unknown as ReturnType<Loader>;
const Register = () => import("../auth/pages/Register") as unknown as ReturnType<Loader>;
const ForgotPassword = () => import("../auth/pages/ForgotPassword") as unknown as ReturnType<Loader>;
const ResetPassword = () => import("../auth/pages/ResetPassword") as unknown as ReturnType<Loader>;
const VerifyEmail = () => import("../auth/pages/VerifyEmail") as unknown as ReturnType<Loader>;

/** Old and new names of the server settings tabs reached by their own paths. */
export const SETTINGS_TAB_REDIRECTS: ReadonlyArray<[string, string]> = [
  ["members", "members"],
  ["bans", "banned"],
  ["bots", "bots"],
  ["invites", "invites"],
  ["notifications", "notifications"],
  ["edit", "general"],
];

export function settingsTabTarget(serverId: string | undefined, tab: string): string {
  return serverId ? `/servers/${encodeURIComponent(serverId)}/settings?tab=${tab}` : "/dashboard";
}

function TabRedirect({ tab }: { tab: string }) {
  const { serverId } = useParams();
  return <Navigate to={settingsTabTarget(serverId, tab)} replace />;
}

function LegacyRedirect() {
  const { pathname, search, hash } = useLocation();
  const to = legacyServerPath(pathname, search, hash);
  useEffect(() => {
    log.log("Legacy redirect", pathname, "→", to);
  }, [pathname, to]);
  return <Navigate to={to} replace />;
}

/** The preview site's page of a server. */
export function previewAddress(serverId: string): string {
  return `${PREVIEW_URL.replace(/\/$/, "")}/server/${encodeURIComponent(serverId)}`;
}

// In the desktop shell a navigation to the website would be caught and reload this page,
// so the address goes to the browser once and the window shows the sign-in page.
function ServerPreviewRedirect() {
  const { serverId = "" } = useParams();
  const navigate = useNavigate();
  const sent = useRef(false);
  useEffect(() => {
    const address = previewAddress(serverId);
    if (!isDesktopHost()) {
      window.location.replace(address);
      return;
    }
    if (sent.current) return;
    sent.current = true;
    openUrl(address).catch((e: unknown) => log.warn("Opening the server preview failed:", e));
    void navigate("/login", { replace: true });
  }, [serverId, navigate]);
  return (
    <div className="screen-spinner" role="status">
      <Trans>Loading server preview…</Trans>
    </div>
  );
}

const guarded = (node: ReactNode) => <AuthHandoffGuard>{node}</AuthHandoffGuard>;

/** Signed in, outside the layout. */
export const SIGNED_IN_BARE_ROUTES: RouteObject[] = [
  { path: "/reset-password", element: screen("Reset Password", ResetPassword) },
  { path: "/verify-email", element: screen("Email Verification", VerifyEmail) },
];

/** Signed in, inside the layout. */
export const SIGNED_IN_ROUTES: RouteObject[] = [
  { path: "/login", element: screen("Login", Login) },
  { path: "/register", element: <Navigate to="/dashboard" replace /> },
  { path: "/dashboard", element: screen("Dashboard", Dashboard) },
  { path: "/invite/:inviteCode", element: screen("Invite", Invite) },
  { path: "/event_join", element: later("Event", "event") },
  { path: "/settings/*", element: screen("Settings", Settings) },
  { path: "/profile/:userId", element: screen("Profile", Profile) },
  { path: "/dm/:dmId", element: screen(null, DirectMessage) },
  { path: "/servers/discover", element: screen("Server Discovery", Discovery) },
  { path: "/bot-discovery", element: later("Bot Discovery", "bot-discovery") },
  { path: "/app-discovery", element: later("App Discovery", "app-discovery") },
  { path: "/saved-messages", element: screen("Saved Messages", Saved) },
  { path: "/notifications", element: screen("Notifications", Inbox) },
  { path: "/inbox", element: <Navigate to="/notifications" replace /> },
  { path: "/oauth2/authorize", element: later("OAuth Authorization", "oauth-authorize") },
  { path: "/oauth2/callback", element: later("OAuth Callback", "oauth-callback") },
  { path: "/servers/:serverId", element: screen(null, ServerPage) },
  { path: "/servers/:serverId/channels/:channelId", element: screen(null, ServerPage) },
  { path: "/servers/:serverId/channels/:channelId/threads", element: screen(null, ServerPage) },
  { path: "/servers/:serverId/channels/:channelId/threads/:postId", element: screen(null, ServerPage) },
  { path: "/servers/:serverId/settings", element: later("Server Settings", "server-settings") },
  { path: "/servers/:serverId/rules", element: later("Server Rules", "server-settings") },
  { path: "/servers/:serverId/visibility", element: later("Server Visibility", "server-settings") },
  ...SETTINGS_TAB_REDIRECTS.map(([path, tab]) => ({ path: `/servers/:serverId/${path}`, element: <TabRedirect tab={tab} /> })),
  { path: "/server/*", element: <LegacyRedirect /> },
  ...(TEST_HOOKS ? [{ path: "/__test/messages/:channelId", element: screen(null, TestMessages) }] : []),
  ...(TEST_HOOKS ? [{ path: "/__test/search", element: screen(null, TestSearch) }] : []),
  ...(TEST_HOOKS ? [{ path: "/__test/expressions/:serverId/:channelId", element: screen(null, TestExpressions) }] : []),
  ...(TEST_HOOKS ? [{ path: "/__test/server-tools/:serverId", element: screen(null, TestServerTools) }] : []),
  { path: "*", element: <Navigate to="/dashboard" replace /> },
];

export const SIGNED_OUT_ROUTES: RouteObject[] = [
  { path: "/login", element: guarded(screen("Login", Login)) },
  { path: "/register", element: guarded(screen("Register", Register)) },
  { path: "/forgot-password", element: guarded(screen("Forgot Password", ForgotPassword)) },
  { path: "/reset-password", element: guarded(screen("Reset Password", ResetPassword)) },
  { path: "/verify-email", element: guarded(screen("Email Verification", VerifyEmail)) },
  { path: "/oauth2/callback", element: guarded(later("OAuth Callback", "oauth-callback")) },
  { path: "/oauth2/authorize", element: guarded(later("OAuth Authorization", "oauth-authorize")) },
  { path: "/invite/:inviteCode", element: guarded(screen("Invite", Invite)) },
  { path: "/event_join", element: later("Event", "event") },
  { path: "/profile/:userId", element: screen("Profile", Profile) },
  { path: "/servers/:serverId/*", element: <ServerPreviewRedirect /> },
  { path: "*", element: <Navigate to="/login" replace /> },
];

/** The screen worth loading next from each landing path. */
export const PRELOAD_ROUTES: Record<string, { path: string; load: Loader }> = {
  "/": { path: "/login", load: Login },
  "/login": { path: "/register", load: Register },
};
