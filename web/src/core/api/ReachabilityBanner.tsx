// Tells a signed-out user why the platform cannot be reached, and offers a retry and,
// when the probe stored a better backend, the reload that switches to it.
import { useEffect, useState } from "react";
import { t } from "@lingui/core/macro";
import { needsReloadForBackendSwitch } from "./backends";
import { checkBackendReachability, subscribeReachability, type ReachabilityState } from "./reachability";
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

function WarningIcon() {
  return (
    <svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth="2">
      <path d="M12 3 2 21h20L12 3z" strokeLinejoin="round" />
      <path d="M12 10v5" />
      <circle cx="12" cy="18" r="0.6" fill="currentColor" />
    </svg>
  );
}

function RetryIcon({ spinning }: { spinning: boolean }) {
  return (
    <svg className={spinning ? "reachability-spin" : undefined} viewBox="0 0 24 24" width="14" height="14" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth="2">
      <path d="M20 12a8 8 0 1 1-2.3-5.7M20 4v5h-5" />
    </svg>
  );
}

function textFor(state: ReachabilityState["state"]): string | null {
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
}

export function ReachabilityBanner() {
  const [reach, setReach] = useState<ReachabilityState | null>(null);
  const [retrying, setRetrying] = useState(false);

  useEffect(() => subscribeReachability(setReach), []);
  // Listens even while nothing is shown, so coming back online re-checks at once.
  useEffect(() => {
    const onOnline = () => void checkBackendReachability();
    window.addEventListener("online", onOnline);
    return () => window.removeEventListener("online", onOnline);
  }, []);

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
  const tone = reach.state === "degraded" ? "warning" : "error";
  return (
    <div className={`reachability-banner reachability-${tone}`} role="alert" aria-live="polite" data-state={reach.state}>
      <span className="reachability-icon">{reach.state === "offline" ? <OfflineIcon /> : <WarningIcon />}</span>
      <div className="reachability-body">
        <p>{text}</p>
        {needsReloadForBackendSwitch() && (
          <button type="button" className="reachability-link" onClick={() => window.location.reload()}>
            {t`We found a backup server — reload to use it`}
          </button>
        )}
      </div>
      <button type="button" className="reachability-retry" onClick={() => void retry()} disabled={retrying}>
        <RetryIcon spinning={retrying} />
        {t`Retry`}
      </button>
    </div>
  );
}
