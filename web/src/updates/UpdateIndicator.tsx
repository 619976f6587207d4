// The title strip's "restart into the downloaded update" button.
import { useLingui } from "@lingui/react/macro";
import { useAppUpdate, type AppUpdateSnapshot } from "./store";
import { useInstallUpdate } from "./useInstallUpdate";
import { DownloadIcon, SpinnerIcon } from "./icons";
import "./updates.css";

/** Shown for an update this copy can install: downloaded, or being installed. */
export function indicatorShown(s: AppUpdateSnapshot): boolean {
  return !s.manualOnly && (s.state === "ready" || s.state === "installing");
}

export function UpdateIndicator() {
  const { t } = useLingui();
  const status = useAppUpdate();
  const { installing, install } = useInstallUpdate();
  if (!indicatorShown(status)) return null;
  const version = status.version ?? "";
  const label = status.needsAdmin ? t`Restart to update to ${version} (asks for permission)` : t`Restart to update to ${version}`;
  const busy = installing || status.state === "installing";
  return (
    <button type="button" className="update-indicator" title={label} aria-label={label} aria-busy={busy} disabled={busy} onClick={install}>
      {busy ? <SpinnerIcon /> : <DownloadIcon />}
      <span>{busy ? t`Restarting…` : t`Update ready · Restart`}</span>
    </button>
  );
}
