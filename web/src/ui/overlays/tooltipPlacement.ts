// Where a `data-tip` tooltip goes: 12 px off the element on the asked side, centred along
// the other axis, kept 8 px inside the window.
export type TipSide = "right" | "top" | "bottom";
const GAP = 12;
const EDGE = 8;

type Box = { left: number; top: number; right: number; bottom: number; width: number; height: number };

export function tipSide(value: string | null): TipSide {
  return value === "top" || value === "bottom" ? value : "right";
}

export function placeTip(
  anchor: Box,
  tip: { width: number; height: number },
  side: TipSide,
  view: { width: number; height: number },
): { left: number; top: number } {
  let left: number;
  let top: number;
  if (side === "right") {
    left = anchor.right + GAP;
    top = anchor.top + anchor.height / 2 - tip.height / 2;
  } else {
    left = anchor.left + anchor.width / 2 - tip.width / 2;
    top = side === "top" ? anchor.top - GAP - tip.height : anchor.bottom + GAP;
  }
  const keep = (v: number, len: number, max: number) => Math.max(EDGE, Math.min(v, max - len - EDGE));
  return { left: keep(left, tip.width, view.width), top: keep(top, tip.height, view.height) };
}
