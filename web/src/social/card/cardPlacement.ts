// Where the profile card goes: beside the element it was opened from, else beside the
// pointer, else in the middle; always a margin inside the window.
import type { CardRect } from "../profileCardState";

export const CARD_WIDTH = 352;
export const CARD_EDGE = 12;
const ANCHOR_GAP = 12;
const ANCHOR_RISE = 16;
const POINTER_GAP = 24;
const POINTER_RISE = 12;

export type Placement = { left: number; top: number };

export function placeProfileCard(opts: {
  anchor?: CardRect | null;
  pointer?: { x: number; y: number } | null;
  card: { width: number; height: number };
  viewport: { width: number; height: number };
}): Placement {
  const { anchor, pointer, card, viewport } = opts;
  let left: number;
  let top: number;
  if (anchor) {
    left = anchor.left - card.width - ANCHOR_GAP;
    if (left < CARD_EDGE) left = anchor.left + anchor.width + ANCHOR_GAP;
    top = anchor.top - ANCHOR_RISE;
  } else if (pointer) {
    left = pointer.x + POINTER_GAP;
    if (left + card.width > viewport.width - CARD_EDGE) left = pointer.x - card.width - POINTER_GAP;
    top = pointer.y - POINTER_RISE;
  } else {
    left = (viewport.width - card.width) / 2;
    top = (viewport.height - card.height) / 2;
  }
  const clamp = (v: number, room: number) => Math.max(CARD_EDGE, Math.min(v, room - CARD_EDGE));
  return { left: clamp(left, viewport.width - card.width), top: clamp(top, viewport.height - card.height) };
}
