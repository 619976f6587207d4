// Preloading (module "PreloadingStrategies"): warms images and screen modules when idle.
import { createLogger } from "../core/logger";

const log = createLogger("PreloadingStrategies");
type Loader = () => Promise<unknown>;

const preloadedImages = new Set<string>();
const PRELOADED_SOUNDS = ["/sounds/notification.mp3", "/sounds/incoming-call.mp3"];
const preloadedSounds = new Map<string, HTMLAudioElement>();

function whenIdle(fn: () => void): void {
  if (typeof window.requestIdleCallback === "function") window.requestIdleCallback(fn, { timeout: 5000 });
  else setTimeout(fn, 3000);
}

function preloadImage(url: string): void {
  if (!url || preloadedImages.has(url)) return;
  preloadedImages.add(url);
  const link = document.createElement("link");
  link.rel = "preload";
  link.as = "image";
  link.href = url;
  link.setAttribute("fetchpriority", "low");
  link.onerror = (e) => log.warn(`Failed to preload image ${url}:`, e);
  document.head.appendChild(link);
}

export const preloadManager = {
  preloadUserAssets(users: { avatarUrl?: string | null }[], servers: { iconUrl?: string | null }[]): void {
    users.forEach((u) => u.avatarUrl && preloadImage(u.avatarUrl));
    servers.forEach((s) => s.iconUrl && preloadImage(s.iconUrl));
  },
  preloadRouteComponents(path: string, load: Loader): Promise<void> {
    return load().then(
      () => undefined,
      (e: unknown) => log.warn(`Failed to preload route ${path}:`, e),
    );
  },
  // No fonts or images are critical at start; the first message sound and a ring should not
  // wait for the network.
  preloadCriticalAssets(): void {
    if (typeof Audio === "undefined") return;
    for (const url of PRELOADED_SOUNDS) {
      if (preloadedSounds.has(url)) continue;
      const audio = new Audio();
      audio.preload = "auto";
      audio.src = url;
      preloadedSounds.set(url, audio);
    }
  },
};

/** Run by the root at mount; `routes` maps a page path to the screen module worth loading next. */
export function initializeCriticalPreloading(routes: Record<string, { path: string; load: Loader }>): void {
  preloadManager.preloadCriticalAssets();
  const next = routes[window.location.pathname];
  if (next) whenIdle(() => void preloadManager.preloadRouteComponents(next.path, next.load));
}
