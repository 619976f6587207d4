// The separate sign-in page's routes. Any other path leaves the page with a full load, so
// the main page takes over.
import { lazy, Suspense, useEffect, useState, type ComponentType, type ReactNode } from "react";
import { Navigate, Route, Routes, useLocation } from "react-router";
import { TEST_HOOKS } from "../core/config";
import { useAuthState } from "../core/session/authState";

const Login = lazy(() => import("./pages/Login"));
const Register = lazy(() => import("./pages/Register"));
const ForgotPassword = lazy(() => import("./pages/ForgotPassword"));
const ResetPassword = lazy(() => import("./pages/ResetPassword"));
const VerifyEmail = lazy(() => import("./pages/VerifyEmail"));
const PendingVerification = lazy(() => import("./pages/PendingVerification"));
const InvitePage = lazy(() => import("../servers").then((m) => ({ default: m.InvitePage })));

const SIGN_IN_PATHS = ["/login", "/register", "/forgot-password", "/reset-password", "/verify-email", "/oauth2/authorize", "/oauth2/callback"];

export function isSignInPath(path: string): boolean {
  return SIGN_IN_PATHS.includes(path) || path.startsWith("/invite/");
}

/** Where a path this page has no screen for is loaded: "/" for a sign-in path, else itself. */
export function leaveTarget(path: string, search: string, hash: string): string {
  return isSignInPath(path) ? "/" : path + search + hash;
}

function Blank() {
  return <div className="auth-empty" />;
}

function Leave() {
  const { pathname, search, hash } = useLocation();
  useEffect(() => {
    const target = new URL(leaveTarget(pathname, search, hash), window.location.href);
    // The address bar may already show the target: replacing it with a fragment in it would
    // only scroll, so load it again instead.
    if (target.href === window.location.href) window.location.reload();
    else window.location.replace(target.href);
  }, [pathname, search, hash]);
  return <Blank />;
}

/** Sends a visitor who arrives signed in to "/". */
function SignedOutOnly({ children }: { children: ReactNode }) {
  const signedIn = useAuthState((s) => s.isAuthenticated);
  const [arrivedSignedIn] = useState(signedIn);
  return arrivedSignedIn ? <Navigate to="/" replace /> : <>{children}</>;
}

// Test builds only: the main page's gate screen, reachable here before the main page routes it.
function GateScreen() {
  const query = new URLSearchParams(useLocation().search);
  const type = query.get("type") === "account_disabled" ? "account_disabled" : "pending_verification";
  return (
    <Suspense fallback={<Blank />}>
      <PendingVerification type={type} underage={query.get("underage") === "1"} />
    </Suspense>
  );
}

function screen(Page: ComponentType) {
  return (
    <Suspense fallback={<Blank />}>
      <Page />
    </Suspense>
  );
}

export function SignInRouter() {
  // Only the first settling counts: a sign-in in progress loads again, and must not
  // unmount the form that started it.
  const loading = useAuthState((s) => s.isLoading);
  const [settled, setSettled] = useState(!loading);
  useEffect(() => {
    if (!loading) setSettled(true);
  }, [loading]);
  if (!settled) return <Blank />;
  return (
    <Routes>
      <Route path="/login" element={screen(Login)} />
      <Route path="/register" element={<SignedOutOnly>{screen(Register)}</SignedOutOnly>} />
      <Route path="/forgot-password" element={<SignedOutOnly>{screen(ForgotPassword)}</SignedOutOnly>} />
      <Route path="/reset-password" element={screen(ResetPassword)} />
      <Route path="/verify-email" element={screen(VerifyEmail)} />
      {/* Screens of later features: an empty area until they land. */}
      <Route path="/oauth2/authorize" element={<Blank />} />
      <Route path="/oauth2/callback" element={<Blank />} />
      <Route path="/invite/:inviteCode" element={screen(InvitePage)} />
      {TEST_HOOKS && <Route path="/__test/status-gate" element={<GateScreen />} />}
      <Route path="*" element={<Leave />} />
    </Routes>
  );
}
