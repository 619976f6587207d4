// What the composer asks of areas that come later: the playing game, personal and custom
// emoji, friends, the server's mention restrictions, the GIF picker and the typing companion.
// The main page's wiring fills them; until then they offer nothing.
import type { ReactNode } from "react";

export type PlayingGame = { appId: string; name: string; coverHash?: string | null; steamAppId?: string | null };
export type CustomEmoji = { id: string; name: string; url: string; animated?: boolean; serverId?: string };
export type FriendEntry = { id: string; username: string; name?: string | null; avatarUrl?: string | null };

export type ComposerHooks = {
  /** The game activity detection last saw, or null; the same object until it changes. */
  getPlayingGame: () => PlayingGame | null;
  /** Subscribes to changes of the playing game; returns the unsubscribe. */
  onPlayingGameChange: (listener: () => void) => () => void;
  personalEmoji: () => CustomEmoji[];
  /** Custom emoji of one server. */
  serverEmoji: (serverId: string) => CustomEmoji[];
  /** Custom emoji of the user's other servers (loaded on demand by their owner). */
  otherServerEmoji: (currentServerId: string | null) => CustomEmoji[];
  /** Subscribes to changes of the lists above (one loaded on demand arrives); returns the unsubscribe. */
  onCustomEmojiChange: (listener: () => void) => () => void;
  friends: () => FriendEntry[];
  /** Whether the server's administrators suppress @everyone and @here. */
  suppressesEveryone: (serverId: string) => boolean;
  /** Opens the expression picker on its GIF tab. */
  openGifPicker: () => void;
  /** The typing companion beside a box (given the box to follow); null while there is none. */
  typingCompanion: (box: HTMLTextAreaElement | null) => ReactNode;
};

export const composerHooks: ComposerHooks = {
  getPlayingGame: () => null,
  onPlayingGameChange: () => () => {},
  personalEmoji: () => [],
  serverEmoji: () => [],
  otherServerEmoji: () => [],
  onCustomEmojiChange: () => () => {},
  friends: () => [],
  suppressesEveryone: () => false,
  openGifPicker: () => {},
  typingCompanion: () => null,
};

export function setComposerHooks(hooks: Partial<ComposerHooks>): void {
  Object.assign(composerHooks, hooks);
}
