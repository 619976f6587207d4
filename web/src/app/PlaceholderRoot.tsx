// Stand-in for the application root until routing lands: toasts, dialogs, the session
// (restored at mount, refreshed while signed in) and a signed-out view with the
// reachability banner.
import { useEffect, useState } from "react";
import { Toaster } from "sonner";
import { DialogHost } from "../ui/dialogs";
import { TEST_HOOKS } from "../core/config";
import { hideSplash } from "./splashControl";
import { registerTestHook } from "./testHooks";
import { ReachabilityBanner } from "./layout/ReachabilityBanner";
import { useAccountStatusChecks } from "../core/session/accountStatus";
import { initialize } from "../core/session/authActions";
import { useAuthState } from "../core/session/authState";
import { useTokenRefresh } from "../core/session/useTokenRefresh";
import { RealtimeLayer } from "./RealtimeLayer";

function ThrowInRender() {
  const [armed, setArmed] = useState(false);
  useEffect(() => registerTestHook("throwInRender", () => setArmed(true)), []);
  if (armed) throw new Error("Render failure requested by a test");
  return null;
}

export function PlaceholderRoot() {
  useEffect(() => {
    performance.mark("corvel:root-render");
    hideSplash();
    void initialize();
  }, []);
  useTokenRefresh();
  useAccountStatusChecks();
  const view = useAuthState((s) => (s.isLoading ? "loading" : s.isAuthenticated ? "signed-in" : "signed-out"));
  return (
    <>
      <RealtimeLayer />
      <main className="placeholder-view" data-view={view}>
        {view === "signed-out" && <ReachabilityBanner />}
      </main>
      <Toaster position="bottom-right" theme="dark" />
      <DialogHost />
      {TEST_HOOKS && <ThrowInRender />}
    </>
  );
}
