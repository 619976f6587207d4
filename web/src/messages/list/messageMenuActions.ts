// What the message menu's entries do, shared by the menu and the touch sheet.
import { t } from "@lingui/core/macro";
import { APP_URL } from "../../core/api/endpoints";
import { copyWithToast as copy } from "../../ui/dialogs";
import { openModal } from "../../ui/overlays";
import { toggleSuppressedEmbeds } from "../body";
import type { Message } from "../store/types";
import { markUnread } from "../unread/markUnread";
import { messageActionSlots } from "./actionSlots";
import { getMessageReactions } from "./batchReactions";
import { CreateThreadModal } from "./CreateThreadModal";
import type { ListContextValue } from "./listContext";
import { messageLink, type MenuEntry } from "./messageMenu";
import { ownReactionMap, reactionViews } from "./reactions";
import { enterSelectionMode } from "./selection";
import { toggleReaction } from "./useMessageOperations";


/** Whether the user already reacted with the emoji (the message's map, else the batch one). */
function reacted(message: Message, emoji: string, userId: string | null): boolean {
  const map = ownReactionMap(message.reactions) ?? getMessageReactions(message.id);
  return reactionViews(map, userId).some((v) => v.key === emoji && v.mine);
}

export const react = (message: Message, ctx: ListContextValue, emoji: string) =>
  void toggleReaction(ctx.conversation, message.id, emoji, reacted(message, emoji, ctx.currentUserId));

export function openThreadModal(message: Message, ctx: ListContextValue): void {
  const c = ctx.conversation;
  openModal(CreateThreadModal, { message, serverId: c.serverId, channelId: c.channelId, conversationKey: c.key });
}

export function runEntry(entry: MenuEntry, message: Message, ctx: ListContextValue): void {
  const c = ctx.conversation;
  switch (entry) {
    case "reply":
      return ctx.handlers.handleReplyClick(message);
    case "copy-text":
      return copy(message.content ?? "", t`Copied to clipboard`);
    case "edit":
      return ctx.handlers.handleEditClick(message);
    case "create-thread":
      return openThreadModal(message, ctx);
    case "pin":
      return void ctx.handlers.handlePinMessage(message);
    case "save":
      return void ctx.handlers.handleSaveMessage(message);
    case "copy-link":
      return copy(messageLink(APP_URL, c, message.id), t`Link copied`);
    case "mark-unread":
      return void markUnread(c.key, message.id, { isDm: c.isDM, serverId: c.serverId });
    case "toggle-embeds":
      return void toggleSuppressedEmbeds(message.id);
    case "forward":
      return messageActionSlots.openForwardDialog?.(message);
    case "report":
      return messageActionSlots.openReportDialog?.(message);
    case "select":
      return c.channelId ? enterSelectionMode(c.channelId, c.serverId) : undefined;
    case "delete":
      return void ctx.handlers.handleDeleteMessage(message.id);
    case "copy-id":
      return copy(message.id, t`Message ID copied`);
  }
}

