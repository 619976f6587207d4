// The one open profile card. Any screen asks for it here; the card component (mounted once in
// the layout) draws whatever this store holds.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";

/** The caller's record of the person; the server profile completes it. */
export type CardUser = { id: string; [field: string]: unknown };

export type CardRect = { left: number; top: number; width: number; height: number };

export type ProfileCardRequest = {
  user: CardUser;
  /** The server whose roles, nickname and moderation apply; null outside servers. */
  serverId: string | null;
  /** Placed beside this element's box, else beside the pointer, else centred. */
  anchor?: CardRect | null;
  pointer?: { x: number; y: number } | null;
  onMessage?: (userId: string) => void;
  onViewProfile?: (user: CardUser) => void;
  onReport?: (user: CardUser) => void;
};

type Fields = { open: ProfileCardRequest | null };

export const profileCardState = createStore<Fields>()(() => ({ open: null }));

export function openProfileCard(request: ProfileCardRequest): void {
  profileCardState.setState({ open: request });
}

export function closeProfileCard(): void {
  profileCardState.setState({ open: null });
}

export const useProfileCardRequest = () => useStore(profileCardState, (s) => s.open);

export const resetProfileCard = closeProfileCard;
