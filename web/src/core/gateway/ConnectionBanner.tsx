// The alert under the title strip while the gateway connection is down.
import { useEffect, useRef, useState } from "react";
import { t } from "@lingui/core/macro";
import { bannerVisible, type ConnectionStatus } from "./useConnectionStatus";
import { socketService } from "./socketService";
import "./connection.css";

const RETRY_LOCK_MS = 3000;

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
    <svg className={spinning ? "gateway-spin" : undefined} viewBox="0 0 24 24" width="14" height="14" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth="2">
      <path d="M20 12a8 8 0 1 1-2.3-5.7M20 4v5h-5" />
    </svg>
  );
}

/** Locks a retry button for a few seconds after each press. */
export function useRetryLock(): [boolean, () => void] {
  const [locked, setLocked] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);
  const press = () => {
    if (locked) return;
    setLocked(true);
    socketService.refresh();
    timer.current = setTimeout(() => setLocked(false), RETRY_LOCK_MS);
  };
  return [locked, press];
}

export function ConnectionBanner({ status }: { status: ConnectionStatus }) {
  const [dismissed, setDismissed] = useState(false);
  const [locked, retry] = useRetryLock();
  useEffect(() => {
    if (status.healthy) setDismissed(false);
  }, [status.healthy]);
  if (!bannerVisible(status, dismissed)) return null;

  const { online, persistentFailure, attempts } = status;
  const text = !online
    ? t`No internet connection`
    : persistentFailure
      ? t`Connection keeps dropping — attempt ${attempts}`
      : t`Reconnecting to Corvel...`;
  return (
    <div className={`gateway-banner${online ? "" : " gateway-banner-offline"}`} role="alert" aria-live="assertive">
      <span className="gateway-banner-icon">
        <WarningIcon />
      </span>
      <div className="gateway-banner-body">
        <p>{text}</p>
        {online && persistentFailure && (
          <p className="gateway-banner-hint">{t`Usually a local network, firewall, VPN or ISP issue — though it could be on our side.`}</p>
        )}
      </div>
      {online && !status.connected && (
        <button type="button" className="gateway-banner-retry" onClick={retry} disabled={locked}>
          <RetryIcon spinning={locked} />
          {t`Retry`}
        </button>
      )}
      <button type="button" className="gateway-banner-close" aria-label={t`Dismiss`} onClick={() => setDismissed(true)}>
        <svg viewBox="0 0 24 24" width="14" height="14" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth="2">
          <path d="M6 6l12 12M18 6 6 18" />
        </svg>
      </button>
    </div>
  );
}
