// Push subscriptions for the website (the desktop shell has none): the service worker, the
// push service's key from the platform, and the subscription the platform keeps.
import { createLogger } from "../core/logger";
import { apiFetch } from "../core/api/apiFetch";
import { API_ENDPOINTS } from "../core/api/endpoints";
import { isDesktopHost } from "../host";
import { requestPermission, type PermissionStatus } from "./notificationService";

const log = createLogger("WebPush");

const SUB_ID_KEY = "corvel-web-push-sub-id";
const ID_PATTERN = /^[a-zA-Z0-9_-]{1,64}$/;

export function isWebPushSupported(): boolean {
  return !isDesktopHost() && typeof navigator !== "undefined" && "serviceWorker" in navigator && typeof window !== "undefined" && "PushManager" in window;
}

/** URL-safe base64 (padding optional) to bytes. */
export function urlBase64ToBytes(text: string): Uint8Array<ArrayBuffer> {
  const padded = text + "=".repeat((4 - (text.length % 4)) % 4);
  const raw = atob(padded.replace(/-/g, "+").replace(/_/g, "/"));
  const out = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) out[i] = raw.charCodeAt(i);
  return out;
}

export async function registerServiceWorker(): Promise<ServiceWorkerRegistration | null> {
  try {
    return await navigator.serviceWorker.register("/sw.js", { scope: "/" });
  } catch (e) {
    log.error("Service worker registration failed:", e);
    return null;
  }
}

async function vapidKey(): Promise<string | null> {
  try {
    const res = await apiFetch<{ publicKey?: unknown }>(API_ENDPOINTS.WEB_PUSH_VAPID_KEY, { auth: false });
    if (typeof res?.publicKey === "string" && res.publicKey) return res.publicKey;
  } catch (e) {
    log.warn("Failed to fetch VAPID public key", e);
  }
  return null;
}

export async function subscribeToPush(): Promise<boolean> {
  if (!isWebPushSupported()) return false;
  if (typeof Notification === "undefined" || Notification.permission !== "granted") {
    log.debug("Push permission not granted yet — not subscribing, not prompting");
    return false;
  }
  try {
    const reg = await registerServiceWorker();
    if (!reg) return false;
    if (await reg.pushManager.getSubscription()) return true;
    const key = await vapidKey();
    if (!key) {
      log.warn("No VAPID public key available");
      return false;
    }
    const sub = await reg.pushManager.subscribe({ userVisibleOnly: true, applicationServerKey: urlBase64ToBytes(key) });
    const json = sub.toJSON();
    const p256dh = json.keys?.p256dh;
    const auth = json.keys?.auth;
    if (!json.endpoint || !p256dh || !auth) throw new Error("Subscription missing required fields");
    const res = await apiFetch<{ subscriptionId?: unknown }>(API_ENDPOINTS.WEB_PUSH_SUBSCRIBE, {
      method: "POST",
      body: { endpoint: json.endpoint, p256dhKey: p256dh, authKey: auth, userAgent: navigator.userAgent },
    });
    if (typeof res?.subscriptionId === "string") localStorage.setItem(SUB_ID_KEY, res.subscriptionId);
    return true;
  } catch (e) {
    log.error("Push subscription failed:", e);
    return false;
  }
}

export async function enablePushNotifications(): Promise<PermissionStatus> {
  const permission = await requestPermission();
  if (permission === "granted" && isWebPushSupported()) await subscribeToPush();
  return permission;
}

const isId = (v: unknown): v is string => typeof v === "string" && ID_PATTERN.test(v);

/** Where a service-worker notification click leads, or null when its ids don't fit. */
export function pushClickRoute(data: unknown): string | null {
  const d = (data && typeof data === "object" ? data : {}) as Record<string, unknown>;
  if (isId(d.serverId) && isId(d.channelId)) return `/servers/${d.serverId}/channels/${d.channelId}`;
  if (isId(d.channelId)) return `/dm/${d.channelId}`;
  return null;
}

/** Routes the service worker's click messages; returns the unsubscribe. */
export function onNotificationClick(go: (to: string) => void): () => void {
  if (typeof navigator === "undefined" || !("serviceWorker" in navigator)) return () => {};
  const onMessage = (e: MessageEvent) => {
    const msg = e.data as { type?: unknown; data?: unknown } | null;
    if (msg?.type !== "NOTIFICATION_CLICK") return;
    const to = pushClickRoute(msg.data);
    if (to) go(to);
  };
  navigator.serviceWorker.addEventListener("message", onMessage);
  return () => navigator.serviceWorker.removeEventListener("message", onMessage);
}

/** After sign-in on the website: subscribe once when permission is already there, and route clicks. */
let startedFor: string | null = null;
let stopClicks: (() => void) | null = null;
export function startWebPush(userId: string, go: (to: string) => void): void {
  if (isDesktopHost() || startedFor === userId) return;
  startedFor = userId;
  stopClicks?.();
  stopClicks = onNotificationClick(go);
  if (typeof Notification !== "undefined" && Notification.permission === "granted") void subscribeToPush();
}

export function stopWebPush(): void {
  stopClicks?.();
  stopClicks = null;
  startedFor = null;
}
