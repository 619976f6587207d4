// Message bodies: the text and everything under it (attachments, embeds, invites, stickers).
import { createElement, type ReactElement } from "react";
import { MarkdownRenderer, type ChannelResolver, type RoleResolver } from "../markup";
import type { Message } from "../store/types";

export type MessageBodyProps = {
  message: Message;
  onUserMention?: (name: string, event: React.MouseEvent) => void;
  onChannelMention?: (idOrName: string) => void;
  channelResolver?: ChannelResolver;
  roleResolver?: RoleResolver;
};

/** Placeholder until the body views land: the text alone. */
export function MessageBody({ message }: MessageBodyProps): ReactElement {
  return createElement(MarkdownRenderer, { content: message.content ?? "", mentions: message.mentions });
}
