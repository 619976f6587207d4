// Message markup: one renderer for every surface that shows message text, and its
// plain-text form for previews.
import { createElement, type MouseEvent, type ReactElement } from "react";
import type { MessageMention } from "../store/types";

export type Surface = "message" | "embed" | "inline" | "compact";

export type ChannelInfo = { name: string; type?: string; serverId?: string; serverName?: string };
export type RoleInfo = { name: string; color?: string | null };
export type ChannelResolver = (id: string) => ChannelInfo | null | undefined;
export type RoleResolver = (id: string) => RoleInfo | null | undefined;

export type MarkdownRendererProps = {
  content: string;
  surface?: Surface;
  mentions?: readonly MessageMention[];
  onUserMention?: (name: string, event: MouseEvent) => void;
  onChannelMention?: (idOrName: string) => void;
  channelResolver?: ChannelResolver;
  roleResolver?: RoleResolver;
  className?: string;
};

export type PlainTextResolvers = {
  mentions?: readonly MessageMention[];
  channelResolver?: ChannelResolver;
  roleResolver?: RoleResolver;
};

/** Placeholder until the markup renderer lands: the text as written. */
export function MarkdownRenderer({ content, className }: MarkdownRendererProps): ReactElement {
  return createElement("div", { className }, content);
}

/** Placeholder until the markup renderer lands: the text as written. */
export function toPlainText(text: string, _resolvers?: PlainTextResolvers): string {
  return text.trim();
}
