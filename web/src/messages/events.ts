// The messages area's processors, by the owners of the routing table.
import type { OwnerProcessors } from "../core/gateway/routingTable";
import * as proc from "./store/messageProc";
import { processAckEcho } from "./unread/markUnread";
import { countProc } from "./unread/countProc";
import { processDmTypingStart, processDmTypingStop, processTypingStart, processTypingStop } from "./composer/typing";

export const messageProcessors: OwnerProcessors = {
  messages: {
    MESSAGE_CREATE: proc.processMessageCreate,
    MESSAGE_UPDATE: proc.processMessageUpdate,
    MESSAGE_DELETE: proc.processMessageDelete,
    MESSAGE_DELETE_BULK: proc.processMessageDeleteBulk,
    MESSAGE_ACK: processAckEcho,
    MESSAGE_EMBEDS_UPDATE: proc.processEmbedsUpdate,
    "message:thread_attached": proc.processThreadAttached,
    MESSAGE_REACTION_ADD: proc.processReactionAdd,
    MESSAGE_REACTION_REMOVE: proc.processReactionRemove,
    MESSAGE_REACTION_REMOVE_ALL: proc.processReactionRemoveAll,
    MESSAGE_REACTION_REMOVE_EMOJI: proc.processReactionRemoveEmoji,
    SESSION_FULL_SYNC: proc.processFullSync,
    THREAD_POST_UPDATE: proc.processThreadPostUpdate,
    THREAD_POST_DELETE: proc.processThreadPostDelete,
  },
  unread: countProc,
  typing: {
    TYPING_START: processTypingStart,
    TYPING_STOP: processTypingStop,
    DM_TYPING_START: processDmTypingStart,
    DM_TYPING_STOP: processDmTypingStop,
  },
};
