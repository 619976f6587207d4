// Permission and showing of desktop notifications: in the desktop shell through the
// notification add-on (the rich command answers false on this platform), in a browser
// through the Notification API.
import { createLogger } from "../core/logger";
import { isDesktopHost } from "../host";
import { openNotificationSettings as openSettingsCommand, showRichNotification } from "../host/commands";

const log = createLogger("Notifications");

export type PermissionStatus = "granted" | "denied" | "default" | "unknown";

export type NotificationRequest = {
  title: string;
  body?: string;
  icon?: string;
  tag?: string;
  /** Browsers only: the shell's add-on has no click callbacks. */
  onClick?: () => void;
  deepLink?: string;
};

const DENIED_KEY = "corvel-notif-denied";


type AddOn = typeof import("../host/notification");
let addOn: Promise<AddOn | null> | null = null;

/** The add-on client, loaded once on first use; a failed load means no add-on. */
function loadAddOn(): Promise<AddOn | null> {
  addOn ??= import("../host/notification").catch((e: unknown) => {
    log.warn("Failed to load the notification add-on:", e);
    return null;
  });
  return addOn;
}

function forgetDenied(): void {
  try {
    localStorage.removeItem(DENIED_KEY);
  } catch {
    // storage unavailable: nothing to forget
  }
}

function wasDenied(): boolean {
  try {
    return localStorage.getItem(DENIED_KEY) === "true";
  } catch {
    return false;
  }
}

async function shellGranted(a: AddOn): Promise<boolean> {
  const granted = (await a.isPermissionGranted()) === true;
  if (granted) forgetDenied();
  return granted;
}

const browserHasNotifications = (): boolean => typeof Notification !== "undefined";

export async function isPermissionGranted(): Promise<boolean> {
  if (isDesktopHost()) {
    const a = await loadAddOn();
    if (!a) return false;
    try {
      return await shellGranted(a);
    } catch (e) {
      log.warn("Notification permission check failed:", e);
      return false;
    }
  }
  return browserHasNotifications() && Notification.permission === "granted";
}

export async function getPermissionStatus(): Promise<PermissionStatus> {
  if (isDesktopHost()) {
    const a = await loadAddOn();
    if (!a) return "unknown";
    try {
      if (await shellGranted(a)) return "granted";
    } catch (e) {
      log.warn("Notification permission check failed:", e);
    }
    return wasDenied() ? "denied" : "default";
  }
  return browserHasNotifications() ? Notification.permission : "unknown";
}

export async function requestPermission(): Promise<PermissionStatus> {
  if (isDesktopHost()) {
    const a = await loadAddOn();
    if (!a) return "denied";
    try {
      if ((await shellGranted(a)) || (await a.requestPermission()) === "granted") {
        forgetDenied();
        return "granted";
      }
    } catch (e) {
      log.warn("Notification permission request failed:", e);
    }
    try {
      localStorage.setItem(DENIED_KEY, "true");
    } catch {
      // the refusal is still answered, only not remembered
    }
    return "denied";
  }
  if (!browserHasNotifications()) return "unknown";
  if (Notification.permission !== "default") return Notification.permission;
  return Notification.requestPermission();
}

/**
 * The add-on shows a "/" or "file://" icon as a local file, and icons here are other people's
 * values; only an absolute web address reaches it (shown as the program's icon).
 */
export function shellIcon(icon: string | undefined | null): string | undefined {
  if (!icon) return undefined;
  try {
    const url = new URL(icon);
    return url.protocol === "http:" || url.protocol === "https:" ? icon : undefined;
  } catch {
    return undefined;
  }
}

export async function sendNotification(n: NotificationRequest): Promise<void> {
  if (!(await isPermissionGranted())) return;
  if (isDesktopHost()) {
    const icon = shellIcon(n.icon);
    try {
      if (await showRichNotification({ title: n.title, body: n.body ?? "", iconUrl: icon, deepLink: n.deepLink })) return;
    } catch (e) {
      log.debug("rich notification unavailable, using plugin:", e);
    }
    const a = await loadAddOn();
    if (!a) return;
    await a.sendNotification({ title: n.title, body: n.body ?? "", ...(icon ? { icon } : {}), ...(n.tag ? { group: n.tag } : {}) });
    return;
  }
  try {
    const shown = new Notification(n.title || "Corvel", { body: n.body ?? "", icon: n.icon || "/favicon.ico", tag: n.tag, silent: true });
    shown.onclick = () => {
      window.focus();
      n.onClick?.();
      shown.close();
    };
  } catch (e) {
    log.error("Failed to send notification:", e);
  }
}

export async function openNotificationSettings(): Promise<boolean> {
  if (!isDesktopHost()) return false;
  try {
    return (await openSettingsCommand()) === true;
  } catch (e) {
    log.error("invoke failed:", e);
    return false;
  }
}
