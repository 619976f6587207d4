// "Notifications are blocked.": shown while the permission is denied, until dismissed.
import { useCallback, useEffect, useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { isDesktopHost } from "../../host";
import { openNotificationSettings } from "../../host/commands";
import { Banner } from "../../ui/Banner";
import { showErrorToast, showSuccessToast } from "../../ui/dialogs";
import { layoutHooks } from "./layoutHooks";

export const BANNER_DISMISSED_KEY = "notification-banner-dismissed";
export const PERMISSION_POLL_MS = 60_000;

function dismissed(): boolean {
  try {
    return localStorage.getItem(BANNER_DISMISSED_KEY) === "true";
  } catch {
    return false;
  }
}

function setDismissed(on: boolean): void {
  try {
    if (on) localStorage.setItem(BANNER_DISMISSED_KEY, "true");
    else localStorage.removeItem(BANNER_DISMISSED_KEY);
  } catch {
    // Storage refused: the banner's state lasts for this page.
  }
}

export function NotificationBanner() {
  const { t } = useLingui();
  const [show, setShow] = useState(false);

  const read = useCallback(async () => {
    const p = await layoutHooks.notificationPermission().catch(() => "default" as const);
    if (p === "granted") setDismissed(false);
    setShow(p === "denied" && !dismissed());
  }, []);

  useEffect(() => {
    void read();
    const timer = setInterval(() => void read(), PERMISSION_POLL_MS);
    return () => clearInterval(timer);
  }, [read]);

  if (!show) return null;

  const enable = async () => {
    const granted = await layoutHooks.requestNotificationPermission().catch(() => false);
    if (granted) {
      setShow(false);
      showSuccessToast(t`Notifications enabled!`);
      return;
    }
    const opened = isDesktopHost() ? await openNotificationSettings().catch(() => false) : false;
    if (!opened) showErrorToast(t`Notification permission was denied.`);
  };

  return (
    <Banner
      className="notification-banner"
      strip
      tone="warning"
      live="polite"
      actions={
        <div className="notification-banner-actions">
          <button type="button" className="banner-button" onClick={() => void enable()}>
            {t`Enable`}
          </button>
          <button
            type="button"
            className="banner-button"
            onClick={() => {
              setDismissed(true);
              setShow(false);
            }}
          >
            {t`Dismiss`}
          </button>
        </div>
      }
    >
      <p>
        <strong>{t`Notifications are blocked.`}</strong> {t`Enable them in your notification settings.`}
      </p>
    </Banner>
  );
}
