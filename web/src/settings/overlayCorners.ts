// The overlay tab's corner choice: the stored corner when it is one of the four, and the
// arrow keys' cyclic moves through them.
import { msg } from "@lingui/core/macro";
import type { MessageDescriptor } from "@lingui/core";
import { OVERLAY_CORNERS, isOverlayCorner, readOverlayPosition, type OverlayCorner } from "../overlay";

export function chosenCorner(stored: string = readOverlayPosition()): OverlayCorner {
  return isOverlayCorner(stored) ? stored : OVERLAY_CORNERS[0];
}

/** The corner an arrow key moves to from `from` (right and down forward, left and up back), or null for other keys. */
export function cornerAfterKey(from: OverlayCorner, key: string): OverlayCorner | null {
  const step = key === "ArrowRight" || key === "ArrowDown" ? 1 : key === "ArrowLeft" || key === "ArrowUp" ? -1 : 0;
  if (!step) return null;
  const n = OVERLAY_CORNERS.length;
  return OVERLAY_CORNERS[(OVERLAY_CORNERS.indexOf(from) + step + n) % n];
}

export const CORNER_LABELS: Record<OverlayCorner, MessageDescriptor> = {
  "top-left": msg`Top Left`,
  "top-right": msg`Top Right`,
  "bottom-left": msg`Bottom Left`,
  "bottom-right": msg`Bottom Right`,
};
