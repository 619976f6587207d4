// While the platform rolls out a new version, the boot splash covers the window.
import { useEffect, useRef } from "react";
import { useLingui } from "@lingui/react/macro";
import { updateHooks } from "./updateHooks";
import { useAppUpdateAnnouncement } from "./store";

export function AppUpdateOverlay() {
  const { t } = useLingui();
  const isUpdating = useAppUpdateAnnouncement((s) => s.isUpdating);
  const message = useAppUpdateAnnouncement((s) => s.message);
  const latestVersion = useAppUpdateAnnouncement((s) => s.latestVersion);
  const showing = useRef(false);
  const label = t`Updating Corvel`;

  useEffect(() => {
    if (isUpdating) {
      updateHooks.showSplash(label, { note: message || undefined, version: latestVersion ? `v${latestVersion}` : undefined });
      showing.current = true;
    } else if (showing.current) {
      // Only the splash this view put up: the boot's own splash is the root's to hide.
      showing.current = false;
      updateHooks.hideSplash();
    }
  }, [isUpdating, message, latestVersion, label]);

  return null;
}
