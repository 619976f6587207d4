// Processors for presence, users and members.
import type { OwnerProcessors } from "../core/gateway/routingTable";
import { processPresenceUpdate } from "./presenceProc";
import { processNoteUpdate, processPrimaryTagUpdate, processUserUpdate } from "./userProc";
import {
  processMemberListData,
  processMemberListUpdate,
  processMemberPresence,
  processMembersSessionReady,
  processServerMembersChunk,
} from "./memberProc";

export const presenceProcessors: OwnerProcessors = {
  presence: { PRESENCE_UPDATE: processPresenceUpdate },
  // SESSION_REVOKED belongs to the session's own processors.
  users: { USER_UPDATE: processUserUpdate, USER_PRIMARY_TAG_UPDATE: processPrimaryTagUpdate, USER_NOTE_UPDATE: processNoteUpdate },
  members: {
    SERVER_MEMBERS_CHUNK: processServerMembersChunk,
    MEMBER_LIST_UPDATE: processMemberListUpdate,
    MEMBER_LIST_DATA: processMemberListData,
    PRESENCE_UPDATE: processMemberPresence,
    SESSION_READY: processMembersSessionReady,
  },
};
