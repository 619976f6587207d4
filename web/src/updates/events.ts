// The platform's roll-out announcements: the "Updating" overlay, and on a new version a host
// check on the desktop or a reload on the website.
import type { OwnerProcessors } from "../core/gateway/routingTable";
import { CLIENT_VERSION } from "../core/config";
import { createLogger } from "../core/logger";
import { isDesktopHost } from "../host";
import { appUpdateAnnouncement, checkForUpdateNow } from "./store";

const log = createLogger("appUpdateProc");

/** Replaced in tests, where the page cannot navigate. */
export const pageReload = { run: () => window.location.reload() };

type Announcement = { platform?: unknown; message?: unknown; latestVersion?: unknown; minVersion?: unknown; notes?: unknown };

const text = (v: unknown): string => (typeof v === "string" ? v : "");
const ours = (): string[] => (isDesktopHost() ? ["desktop"] : ["web"]);

function fields(payload: unknown): Announcement {
  return typeof payload === "object" && payload !== null ? (payload as Announcement) : {};
}

/** The payload's platform when this client should act on it, else null (logged). */
function forUs(kind: string, p: Announcement): string | null {
  const platform = text(p.platform);
  const mine = ours();
  if (platform && !mine.includes(platform)) {
    log.info(kind === "update_started" ? `Ignoring update_started for platform=${platform} (we are ${mine.join(",")})` : `Ignoring ${kind} for platform=${platform}`);
    return null;
  }
  return platform;
}

function started(payload: unknown): void {
  const p = fields(payload);
  const platform = forUs("update_started", p);
  if (platform === null) return;
  log.info(`App update started (platform=${platform || "all"}, we are ${ours().join(",")}) — showing overlay`);
  appUpdateAnnouncement.setState({ message: text(p.message), isUpdating: true });
}

function stopped(payload: unknown): void {
  if (forUs("update_stopped", fields(payload)) === null) return;
  log.info("App update stopped without a new version — clearing overlay");
  appUpdateAnnouncement.setState({ isUpdating: false });
}

function completed(payload: unknown): void {
  const p = fields(payload);
  const platform = forUs("update_completed", p);
  if (platform === null) return;
  const latest = text(p.latestVersion);
  const min = text(p.minVersion);
  if (latest) appUpdateAnnouncement.setState({ latestVersion: latest, minVersion: min });
  const notes = text(p.notes);
  if (notes) appUpdateAnnouncement.setState({ message: notes });
  const overlay = appUpdateAnnouncement.getState().isUpdating;
  // Any other version counts, an older one too: the platform serves what it serves.
  const newVersion = overlay || (latest !== "" && latest !== CLIENT_VERSION);
  log.info(
    `App update completed (platform=${platform || "all"}, current=${CLIENT_VERSION}, latest=${latest || "?"}, overlay=${overlay}): ${newVersion ? "reloading" : "no reload needed"}`,
  );
  if (!newVersion) {
    appUpdateAnnouncement.setState({ isUpdating: false });
    return;
  }
  appUpdateAnnouncement.setState({ isUpdating: true });
  if (isDesktopHost()) {
    // The host's own updater finds, downloads and offers the version through the indicator.
    appUpdateAnnouncement.setState({ isUpdating: false });
    checkForUpdateNow().catch((e: unknown) => log.warn("Desktop update check failed:", e));
    return;
  }
  log.info("Reloading page onto new version");
  pageReload.run();
}

export const updateProcessors: OwnerProcessors = {
  updates: {
    "app:update_started": started,
    "app:update_stopped": stopped,
    "app:update_completed": completed,
  },
};
