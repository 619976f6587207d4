// Where the profile card of a clicked avatar, name or mention opens: centred over the
// element, 10 px above it, with the element's box; without an element, mid-window a third
// of the way down.
import { useCallback } from "react";
import { messageActionSlots, type CardPosition } from "./actionSlots";

export const CARD_GAP_PX = 10;

type Box = { left: number; top: number; width: number; height?: number };

export function profileCardAnchor(box: Box | null, viewport: { width: number; height: number }): CardPosition {
  if (!box) return { x: viewport.width / 2, y: viewport.height / 3 };
  const point = { x: box.left + box.width / 2, y: box.top - CARD_GAP_PX };
  // The card places itself beside the element when it knows the element's box.
  return box.height === undefined ? point : { ...point, rect: { left: box.left, top: box.top, width: box.width, height: box.height } };
}

export function useProfileCard(serverId: string | null): { openProfileCard: (userId: string, anchor?: Element | null) => void } {
  const openProfileCard = useCallback(
    (userId: string, anchor?: Element | null) => {
      if (!userId) return;
      const position = profileCardAnchor(anchor?.getBoundingClientRect() ?? null, { width: window.innerWidth, height: window.innerHeight });
      messageActionSlots.showProfileCard?.(userId, position, serverId);
    },
    [serverId],
  );
  return { openProfileCard };
}
