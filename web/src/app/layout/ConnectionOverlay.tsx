// Covers the page below the title strip once the connection has been down for a while,
// except during a call, where the banner stays instead.
import { useLingui } from "@lingui/react/macro";
import { useRetryLock } from "./ConnectionBanner";
import { overlayVisible, type ConnectionStatus } from "../../core/gateway/useConnectionStatus";
import "../../ui/screenCover.css";
import "./connection.css";

function AppMark() {
  return (
    <svg className="gateway-overlay-mark" viewBox="0 0 88 88" width="88" height="88" aria-hidden="true">
      <rect x="2" y="2" width="84" height="84" rx="24" fill="var(--amber)" />
      <path d="M58 30a18 18 0 1 0 0 28" fill="none" stroke="var(--on-amber)" strokeWidth="9" strokeLinecap="round" />
    </svg>
  );
}

export function ConnectionOverlay({ status }: { status: ConnectionStatus }) {
  const { t } = useLingui();
  const [locked, retry] = useRetryLock();
  if (!overlayVisible(status)) return null;
  const { online, persistentFailure, attempts } = status;
  const [heading, line] = !online
    ? [t`No internet connection`, t`We'll reconnect automatically when you're back online`]
    : persistentFailure
      ? [
          t`Still reconnecting — attempt ${attempts}`,
          t`The connection keeps dropping. That's usually caused by something between you and us — a home router, a firewall, a VPN or proxy, or your internet provider — but it could also be on our side.`,
        ]
      : [t`Reconnecting to Corvel…`, t`Hang tight, we're restoring your session`];
  return (
    <div className="gateway-overlay screen-cover" role="status" data-persistent={persistentFailure || undefined}>
      <div className="gateway-overlay-card">
        <AppMark />
        <h2>{heading}</h2>
        <p>{line}</p>
        <div className="gateway-progress" aria-hidden="true">
          <span className={persistentFailure ? "gateway-progress-still" : "gateway-progress-sweep"} />
        </div>
        {online && persistentFailure && (
          <div className="gateway-overlay-help">
            <h3>{t`Things that often help`}</h3>
            <ul>
              <li>{t`Switch networks — another wifi, or your phone's mobile hotspot`}</li>
              <li>{t`If you use a VPN or proxy, try turning it off; if you don't, try turning one on`}</li>
              <li>{t`Check that a firewall, antivirus or router filter isn't blocking the app`}</li>
            </ul>
          </div>
        )}
        {online && (
          <button type="button" className="button button-primary" onClick={retry} disabled={locked}>
            {t`Retry now`}
          </button>
        )}
      </div>
    </div>
  );
}
