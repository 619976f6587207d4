// The two overlays' switches in the web view's local storage, shared by every page.

export const OVERLAY_ENABLED_KEY = "corvel-overlay-enabled";
export const OVERLAY_POSITION_KEY = "corvel-overlay-position";

export const OVERLAY_CORNERS = ["top-left", "top-right", "bottom-left", "bottom-right"] as const;
export type OverlayCorner = (typeof OVERLAY_CORNERS)[number];
export const DEFAULT_OVERLAY_CORNER: OverlayCorner = "top-right";

export function isOverlayCorner(value: unknown): value is OverlayCorner {
  return typeof value === "string" && (OVERLAY_CORNERS as readonly string[]).includes(value);
}

/** Only the exact text "false" turns the overlays off; unreadable storage leaves them on. */
export function isOverlayEnabled(): boolean {
  try {
    return localStorage.getItem(OVERLAY_ENABLED_KEY) !== "false";
  } catch {
    return true;
  }
}

/** The stored corner text as it is (the host places unknown texts bottom-right), else top-right. */
export function readOverlayPosition(): string {
  try {
    return localStorage.getItem(OVERLAY_POSITION_KEY) ?? DEFAULT_OVERLAY_CORNER;
  } catch {
    return DEFAULT_OVERLAY_CORNER;
  }
}

/** Writes "true" or "false"; a storage that refuses leaves the overlays as they were. */
export function setOverlayEnabled(enabled: boolean): void {
  try {
    localStorage.setItem(OVERLAY_ENABLED_KEY, String(enabled));
  } catch {
    // Not kept.
  }
}

export function setOverlayPosition(corner: OverlayCorner): void {
  try {
    localStorage.setItem(OVERLAY_POSITION_KEY, corner);
  } catch {
    // Not kept: the host is still told the corner.
  }
}
