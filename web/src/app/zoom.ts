// Web-view zoom of the desktop program (module "AppZoom"); in a browser its own zoom applies.
import { isDesktopHost } from "../host";
import { setWebviewZoom } from "../host/webview";
import { createLogger } from "../core/logger";

const log = createLogger("AppZoom");
const STORAGE_KEY = "corvel_zoom_v1";
export const ZOOM_LEVELS = [0.8, 0.9, 1, 1.1, 1.25, 1.5] as const;
const DEFAULT_ZOOM = 1;

export function nearestZoomLevel(v: number): number {
  let best = DEFAULT_ZOOM;
  for (const level of ZOOM_LEVELS) {
    if (Math.abs(level - v) < Math.abs(best - v)) best = level;
  }
  return best;
}

export function loadStoredZoom(): number {
  try {
    const v = Number(localStorage.getItem(STORAGE_KEY));
    return v > 0 ? nearestZoomLevel(v) : DEFAULT_ZOOM;
  } catch {
    return DEFAULT_ZOOM;
  }
}

export function isZoomAvailable(): boolean {
  return isDesktopHost();
}

let current = DEFAULT_ZOOM;
const subscribers = new Set<(level: number) => void>();

function apply(level: number): void {
  if (!isZoomAvailable()) return;
  setWebviewZoom(level).catch((e: unknown) =>
    log.warn("Could not set the webview zoom:", e),
  );
}

export function getZoom(): number {
  return current;
}

export function setZoom(v: number): void {
  const level = nearestZoomLevel(v);
  if (level === current) return;
  current = level;
  try {
    localStorage.setItem(STORAGE_KEY, String(level));
  } catch {
    /* storage unavailable: the level lasts for this page only */
  }
  apply(level);
  for (const fn of subscribers) fn(level);
}

export function subscribeZoom(fn: (level: number) => void): () => void {
  subscribers.add(fn);
  return () => subscribers.delete(fn);
}

function step(direction: 1 | -1): void {
  const i = ZOOM_LEVELS.indexOf(current as (typeof ZOOM_LEVELS)[number]);
  const next = Math.min(ZOOM_LEVELS.length - 1, Math.max(0, i + direction));
  setZoom(ZOOM_LEVELS[next]);
}

export function handleZoomKey(e: KeyboardEvent): void {
  if (!(e.ctrlKey || e.metaKey) || e.altKey) return;
  if (e.key === "=" || e.key === "+") step(1);
  else if (e.key === "-" || e.key === "_") step(-1);
  else if (e.key === "0") setZoom(1);
  else return;
  e.preventDefault();
}

/** Boot step: apply the stored level and install the key handler (desktop only). */
export function initZoom(): () => void {
  current = loadStoredZoom();
  if (!isZoomAvailable()) return () => {};
  if (current !== 1) apply(current);
  window.addEventListener("keydown", handleZoomKey);
  return () => window.removeEventListener("keydown", handleZoomKey);
}
