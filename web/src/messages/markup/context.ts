import type { MouseEvent } from "react";
import type { MessageMention } from "../store/types";
import type { ChannelResolver, RoleResolver, Surface } from "./types";
import type { InlineRule } from "./rules";

/** What the views of one text share while it is drawn. */
export type RenderContext = {
  surface: Surface;
  rules: readonly InlineRule[];
  mentions?: readonly MessageMention[];
  onUserMention?: (name: string, event: MouseEvent) => void;
  onChannelMention?: (idOrName: string) => void;
  channelResolver: ChannelResolver;
  roleResolver: RoleResolver;
  /** Prefix of element ids, unique per drawn text. */
  idPrefix: string;
  /** Elements this text may still draw; what is left past them is drawn as text. */
  budget?: { left: number };
};
