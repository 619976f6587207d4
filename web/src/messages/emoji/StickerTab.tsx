// The picker's sticker tab. Placeholder until its owner builds it.
import type { StickerRecord } from "./types";

export type StickerTabProps = {
  serverId: string | null;
  /** Other servers whose stickers are offered too. */
  otherServerIds?: readonly string[];
  /** A server sticker has a serverId; a GIPHY sticker an empty one. */
  onPick: (sticker: StickerRecord) => void;
};

export function StickerTab(_props: StickerTabProps) {
  return null;
}
