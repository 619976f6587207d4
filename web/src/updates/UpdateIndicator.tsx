// The title strip's "restart into the downloaded update" button.
import { useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { showErrorToast } from "../ui/dialogs";
import { failureText, installUpdateNow, useAppUpdate, type AppUpdateSnapshot } from "./store";
import { DownloadIcon, SpinnerIcon } from "./icons";
import "./updates.css";

/** Shown for an update this copy can install: downloaded, or being installed. */
export function indicatorShown(s: AppUpdateSnapshot): boolean {
  return !s.manualOnly && (s.state === "ready" || s.state === "installing");
}

export function UpdateIndicator() {
  const { t } = useLingui();
  const status = useAppUpdate();
  // Stays set after a successful call: the program restarts.
  const [installing, setInstalling] = useState(false);
  if (!indicatorShown(status)) return null;
  const version = status.version ?? "";
  const label = status.needsAdmin ? t`Restart to update to ${version} (asks for permission)` : t`Restart to update to ${version}`;
  const busy = installing || status.state === "installing";
  const click = () => {
    setInstalling(true);
    installUpdateNow().catch((e: unknown) => {
      setInstalling(false);
      const reason = failureText(e);
      showErrorToast(t`Couldn't install the update: ${reason}`);
    });
  };
  return (
    <button type="button" className="update-indicator" title={label} aria-label={label} aria-busy={busy} disabled={busy} onClick={click}>
      {busy ? <SpinnerIcon /> : <DownloadIcon />}
      <span>{busy ? t`Restarting…` : t`Update ready · Restart`}</span>
    </button>
  );
}
