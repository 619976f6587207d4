import type { MouseEvent } from "react";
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
