// The alert under the title strip while the gateway connection is down.
import { useEffect, useRef, useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { bannerVisible, type ConnectionStatus } from "../../core/gateway/useConnectionStatus";
import { socketService } from "../../core/gateway/socketService";
import { Banner, BannerRetry } from "../../ui/Banner";
import "./connection.css";

const RETRY_LOCK_MS = 3000;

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
  const { t } = useLingui();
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
    <Banner
      className={`gateway-banner${online ? "" : " gateway-banner-offline"}`}
      strip
      tone={online ? "warning" : "danger"}
      live="assertive"
      actions={
        <>
          {online && !status.connected && <BannerRetry busy={locked} onClick={retry} />}
          <button type="button" className="banner-button gateway-banner-close" aria-label={t`Dismiss`} onClick={() => setDismissed(true)}>
            <svg viewBox="0 0 24 24" width="14" height="14" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth="2">
              <path d="M6 6l12 12M18 6 6 18" />
            </svg>
          </button>
        </>
      }
    >
      <p>{text}</p>
      {online && persistentFailure && (
        <p className="gateway-banner-hint">{t`Usually a local network, firewall, VPN or ISP issue — though it could be on our side.`}</p>
      )}
    </Banner>
  );
}
