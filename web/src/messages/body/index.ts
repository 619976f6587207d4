// Message bodies: the text and everything under it (attachments, embeds, invites, stickers).
import type { MouseEvent } from "react";
import type { ChannelResolver, RoleResolver } from "../markup";
import type { Message } from "../store/types";

export type MessageBodyProps = {
  message: Message;
  onUserMention?: (name: string, event: MouseEvent) => void;
  onChannelMention?: (idOrName: string) => void;
  channelResolver?: ChannelResolver;
  roleResolver?: RoleResolver;
  /** Shown to the author: removes one attachment (by its index in `message.attachments`). */
  onRemoveAttachment?: (index: number) => void;
};

export { MessageBody } from "./MessageBody";
export { renderAttachment, AttachmentView } from "./AttachmentView";
export { AttachmentMosaic, type AttachmentMosaicProps } from "./AttachmentMosaic";
export { EmbedView } from "./EmbedView";
export { InviteCard } from "./InviteCard";
export { toggleSuppressedEmbeds, areEmbedsSuppressed, embedsShown, revealNsfw, isNsfwRevealed, SUPPRESSED_EMBEDS_KEY } from "./bodyState";
export { registerEmbedCard, setBodyHooks, bodyHooks, type EmbedCardProps, type BodyHooks, type GameSession, type ScreeningStart } from "./bodyHooks";
export { probeWebp } from "./attachments";
