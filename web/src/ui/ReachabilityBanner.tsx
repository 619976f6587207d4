// Tells a signed-out user why the platform cannot be reached, and offers a retry and,
// when the probe stored a better backend, the reload that switches to it.
import { useEffect, useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { needsReloadForBackendSwitch } from "../core/api/backends";
import { checkBackendReachability, subscribeReachability, type ReachabilityState } from "../core/api/reachability";
import { Banner, BannerRetry } from "./Banner";
import "./reachabilityBanner.css";

function OfflineIcon() {
  return (
    <svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth="2">
      <path d="M2 8.8a15 15 0 0 1 20 0M5 12.5a10 10 0 0 1 14 0M8.5 16a5 5 0 0 1 7 0" />
      <circle cx="12" cy="19.5" r="1" fill="currentColor" />
      <path d="M3 3l18 18" />
    </svg>
  );
}

export function ReachabilityBanner() {
  const { t } = useLingui();
  const [reach, setReach] = useState<ReachabilityState | null>(null);
  const [retrying, setRetrying] = useState(false);

  useEffect(() => subscribeReachability(setReach), []);
  // Listens even while nothing is shown, so coming back online re-checks at once.
  useEffect(() => {
    const onOnline = () => void checkBackendReachability();
    window.addEventListener("online", onOnline);
    return () => window.removeEventListener("online", onOnline);
  }, []);

  const textFor = (state: ReachabilityState["state"]): string | null => {
    switch (state) {
      case "offline":
        return t`You appear to be offline. Check your internet connection — this one is not on our end.`;
      case "degraded":
        return t`Corvel is running but partly degraded. Some things may be slow or fail — we can see it and we are on it.`;
      case "backend-unreachable":
        return t`We cannot reach Corvel's servers right now. Your internet is working, so this is on our side or blocked on your network — it is not your account or your password.`;
      default:
        return null;
    }
  };
  const text = reach ? textFor(reach.state) : null;
  if (!reach || !text) return null;
  const retry = async () => {
    setRetrying(true);
    try {
      await checkBackendReachability();
    } finally {
      setRetrying(false);
    }
  };
  return (
    <Banner
      className="reachability-banner banner-boxed"
      tone={reach.state === "degraded" ? "warning" : "danger"}
      live="polite"
      state={reach.state}
      icon={reach.state === "offline" ? <OfflineIcon /> : undefined}
      actions={<BannerRetry busy={retrying} onClick={() => void retry()} />}
    >
      <p>{text}</p>
      {needsReloadForBackendSwitch() && (
        <button type="button" className="reachability-link" onClick={() => window.location.reload()}>
          {t`We found a backup server — reload to use it`}
        </button>
      )}
    </Banner>
  );
}
