// Settings › About: this client's version, the system it runs on, and the updater's state.
import { useEffect, useState, type ReactNode } from "react";
import { useLingui } from "@lingui/react/macro";
import { CLIENT_VERSION, DOWNLOADS_URL, PRODUCT_TAGLINE } from "../core/config";
import { createLogger } from "../core/logger";
import { isDesktopHost } from "../host";
import { openUrl } from "../host/opener";
import { arch, platform, version as osVersion } from "../host/os";
import { kitClass } from "../ui/settingsKit";
import { showErrorToast, showSuccessToast } from "../ui/dialogs";
import { openOutside } from "../ui/overlays";
import { checkForUpdateNow, useAppUpdate } from "./store";
import { useInstallUpdate } from "./useInstallUpdate";
import "./about.css";

const log = createLogger("AboutPanel");

type HostSystem = { platform: string; version: string; arch: string };

/** The clipboard line: "Corvel 1.7.21 · Desktop · linux 6.1.0 (x86_64)", empty parts left out. */
export function versionInfo(desktop: boolean, system: HostSystem | null): string {
  const parts = [`Corvel ${CLIENT_VERSION}`, desktop ? "Desktop" : "Web", system ? `${system.platform} ${system.version} (${system.arch})` : ""];
  return parts.filter(Boolean).join(" · ");
}

function openExternalLink(address: string): void {
  if (isDesktopHost()) openUrl(address).catch((e: unknown) => log.warn("Could not open the download page:", e));
  else openOutside(address);
}

function useHostSystem(desktop: boolean): HostSystem | null {
  const [system, setSystem] = useState<HostSystem | null>(null);
  useEffect(() => {
    if (!desktop) return;
    let open = true;
    Promise.all([platform(), osVersion(), arch()]).then(
      ([p, v, a]) => {
        if (open) setSystem({ platform: p, version: v, arch: a });
      },
      (e: unknown) => log.warn("Could not read host info:", e),
    );
    return () => {
      open = false;
    };
  }, [desktop]);
  return system;
}

function UpdatesPlate() {
  const { t } = useLingui();
  const status = useAppUpdate();
  const { installing, install } = useInstallUpdate();
  const version = status.version ?? "";
  const checking = status.state === "checking";
  const offered = status.state === "ready" || status.state === "installing";

  const check = () => {
    checkForUpdateNow().catch((e: unknown) => log.warn("Update check failed:", e));
  };

  let line: ReactNode = null;
  if (status.state === "downloading") {
    if (status.progress != null) {
      const pct = Math.round(status.progress * 100);
      line = t`Downloading ${version}… ${pct}%`;
    } else line = t`Downloading ${version}…`;
  } else if (status.state === "current") line = t`You're on the latest version.`;
  else if (status.state === "error") line = <span className="about-warning">{t`Couldn't check right now.`}</span>;

  return (
    <section className="about-plate" aria-label={t`Updates`}>
      <h3 className="about-plate-title">{t`Updates`}</h3>
      <p className="about-text">{t`Corvel updates itself. It looks for a new version when it starts and every few hours, and downloads it in the background.`}</p>
      <div className="about-check">
        <button type="button" className={kitClass.button} disabled={checking || status.state === "downloading" || status.state === "ready"} onClick={check}>
          {checking ? t`Checking…` : t`Check for updates`}
        </button>
        {line != null && (
          <span className="about-status" role="status">
            {line}
          </span>
        )}
      </div>
      {offered && (
        <div className="about-offer">
          <div className="about-offer-title">{status.manualOnly ? t`Version ${version} is available` : t`Version ${version} is ready to install`}</div>
          {status.notes && <div className="about-notes">{status.notes}</div>}
          {status.manualOnly ? (
            <button type="button" className={kitClass.primaryButton} onClick={() => openExternalLink(DOWNLOADS_URL)}>
              {t`Go to downloads`}
            </button>
          ) : (
            <button type="button" className={kitClass.primaryButton} disabled={installing || status.state === "installing"} onClick={install}>
              {t`Restart to update`}
            </button>
          )}
          {status.needsAdmin && !status.manualOnly && <p className="about-hint">{t`Your computer will ask for permission to install it.`}</p>}
          {status.manualOnly && <p className="about-hint">{t`This copy of Corvel wasn't installed with our installer, so it can't update itself.`}</p>}
        </div>
      )}
      {status.error && <p className="about-error">{status.error}</p>}
    </section>
  );
}

export default function AboutPanel() {
  const { t } = useLingui();
  const desktop = isDesktopHost();
  const system = useHostSystem(desktop);

  const copy = () => {
    const text = versionInfo(desktop, system);
    const failed = () => showErrorToast(t`Couldn't copy to the clipboard`);
    if (!navigator.clipboard) return failed();
    navigator.clipboard.writeText(text).then(() => showSuccessToast(t`Copied`), failed);
  };

  return (
    <div className="about-panel">
      <div className="about-brand">
        <img className="about-logo" src="/images/corvel-mark.svg" alt="Corvel" height={36} />
        <p className="about-tagline">{PRODUCT_TAGLINE}</p>
      </div>
      <dl className="about-plate about-facts">
        <div className="about-fact">
          <dt>{t`Version`}</dt>
          <dd>{CLIENT_VERSION}</dd>
        </div>
        <div className="about-fact">
          <dt>{t`Build`}</dt>
          <dd>{desktop ? t`Desktop` : t`Web`}</dd>
        </div>
        {system && (
          <>
            <div className="about-fact">
              <dt>{t`System`}</dt>
              <dd>{`${system.platform} ${system.version}`}</dd>
            </div>
            <div className="about-fact">
              <dt>{t`Architecture`}</dt>
              <dd>{system.arch}</dd>
            </div>
          </>
        )}
      </dl>
      <div>
        <button type="button" className={kitClass.button} onClick={copy}>
          {t`Copy version info`}
        </button>
      </div>
      {desktop && <UpdatesPlate />}
    </div>
  );
}
