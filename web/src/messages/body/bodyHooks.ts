// What other areas fill in: the cards of game activity drawn in an embed's place, the game
// player a game invite opens, and membership screening after joining from an invite card.
import type { ComponentType } from "react";
import type { Embed } from "./bodyRules";

export type EmbedCardProps = { embed: Embed; messageId: string };

const cards = new Map<string, ComponentType<EmbedCardProps>>();

/** Draws embeds of `type` with `card` (the game area's play invites and recaps). */
export function registerEmbedCard(type: string, card: ComponentType<EmbedCardProps>): () => void {
  cards.set(type, card);
  return () => {
    if (cards.get(type) === card) cards.delete(type);
  };
}

export const embedCardFor = (type: string) => cards.get(type) ?? null;

export type GameSession = Record<string, unknown>;

export type ScreeningStart = {
  serverId: string;
  screeningRequired: boolean;
  screeningRules?: unknown;
  screeningTerms?: unknown;
};

export type BodyHooks = {
  /** Opens a started session in the game player, with `otherUserId` as the conversation's other user. */
  openGamePlayer: (session: GameSession, otherUserId: string) => void;
  /** Puts a newly joined server into screening (`pending_acceptance`). */
  startScreening: (s: ScreeningStart) => void;
};

export const bodyHooks: BodyHooks = {
  openGamePlayer: () => {},
  startScreening: () => {},
};

export function setBodyHooks(h: Partial<BodyHooks>): void {
  Object.assign(bodyHooks, h);
}
