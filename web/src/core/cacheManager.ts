// Session tracking of the cache manager (loaded on demand): a new page session, or one
// idle for more than two minutes, drops the cached data of the last one.
import { createLogger } from "./logger";
import { randomBase36 } from "./nonce";

const log = createLogger("CacheManager");
const TRACKER_KEY = "tessmar-session-tracker";
const ACTIVITY_KEY = "tessmar-last-activity";
const MESSAGE_CACHE_KEY = "tessmar-message-cache";
const SESSION_GAP_MS = 120_000;
const ACTIVITY_INTERVAL_MS = 30_000;
const ACTIVITY_THROTTLE_MS = 10_000;

const sessionId = `${Date.now()}-${randomBase36(9)}`;
let lastDetection = false;

export function getSessionId(): string {
  return sessionId;
}

export function isNewSession(): boolean {
  return lastDetection;
}

export function clearAllCache(): void {
  try {
    localStorage.removeItem(MESSAGE_CACHE_KEY);
    const stale: string[] = [];
    for (let i = 0; i < localStorage.length; i++) {
      const k = localStorage.key(i);
      if (k && k.startsWith("tessmar-") && k !== ACTIVITY_KEY) stale.push(k);
    }
    stale.forEach((k) => localStorage.removeItem(k));
  } catch (e) {
    log.error("Error clearing cache:", e);
  }
}

function detect(): boolean {
  try {
    const tracker = sessionStorage.getItem(TRACKER_KEY);
    const last = Number(localStorage.getItem(ACTIVITY_KEY) ?? 0) || 0;
    const isNew = !tracker || Date.now() - last > SESSION_GAP_MS;
    if (isNew) clearAllCache();
    sessionStorage.setItem(TRACKER_KEY, sessionId);
    localStorage.setItem(ACTIVITY_KEY, String(Date.now()));
    lastDetection = isNew;
  } catch (e) {
    log.error("Error detecting session:", e);
    lastDetection = false;
  }
  return lastDetection;
}

function touch(): void {
  try {
    localStorage.setItem(ACTIVITY_KEY, String(Date.now()));
  } catch (e) {
    log.error("Error updating activity:", e);
  }
}

function trackActivity(): () => void {
  let lastWrite = 0;
  let deferred: ReturnType<typeof setTimeout> | undefined;
  const onActivity = () => {
    const since = Date.now() - lastWrite;
    if (since >= ACTIVITY_THROTTLE_MS) {
      lastWrite = Date.now();
      touch();
    } else if (!deferred) {
      deferred = setTimeout(() => {
        deferred = undefined;
        lastWrite = Date.now();
        touch();
      }, ACTIVITY_THROTTLE_MS - since);
    }
  };
  const onVisible = () => {
    if (document.visibilityState === "visible") touch();
  };
  const events = ["click", "keypress", "scroll", "mousemove"] as const;
  events.forEach((e) => window.addEventListener(e, onActivity, { passive: true }));
  document.addEventListener("visibilitychange", onVisible);
  const timer = setInterval(touch, ACTIVITY_INTERVAL_MS);
  return () => {
    events.forEach((e) => window.removeEventListener(e, onActivity));
    document.removeEventListener("visibilitychange", onVisible);
    clearInterval(timer);
    if (deferred) clearTimeout(deferred);
  };
}

export function initializeCacheManagement(): { isNewSession: boolean; sessionId: string; cleanup: () => void } {
  const isNew = detect();
  return { isNewSession: isNew, sessionId, cleanup: trackActivity() };
}

detect();
