// The servers area's processors, by the owners of the routing table.
import type { OwnerProcessors } from "../core/gateway/routingTable";
import * as ch from "./channelProc";
import { processPermissionUpdate } from "./permissionProc";
import { processSessionReady, processSessionReadyFailed } from "./readyProc";
import * as sv from "./serverProc";

export const serverProcessors: OwnerProcessors = {
  channels: {
    CHANNEL_CREATE: ch.processChannelCreate,
    CHANNEL_UPDATE: ch.processChannelUpdate,
    CHANNEL_DELETE: ch.processChannelDelete,
    CHANNEL_REORDER: ch.processChannelReorder,
    CHANNEL_PINS_UPDATE: ch.processChannelPinsUpdate,
    CHANNEL_MEMBER_MOVE: ch.processChannelMemberMove,
    CATEGORY_CREATE: ch.processCategoryCreate,
    CATEGORY_UPDATE: ch.processCategoryUpdate,
    CATEGORY_DELETE: ch.processCategoryDelete,
    CATEGORY_REORDER: ch.processCategoryReorder,
  },
  servers: {
    SERVER_READY: sv.processServerReady,
    SERVER_CREATE: sv.processServerCreate,
    SERVER_UPDATE: sv.processServerUpdate,
    SERVER_DELETE: sv.processServerDelete,
    SERVER_INVITE_CREATE: sv.processServerInviteCreate,
    SERVER_MEMBER_ADD: sv.processServerMemberAddRemove,
    SERVER_MEMBER_REMOVE: sv.processServerMemberAddRemove,
    SERVER_MEMBER_UPDATE: sv.processServerMemberUpdate,
    SERVER_MEMBER_NICKNAME_UPDATE: sv.processNicknameUpdate,
    SERVER_MEMBER_SERVER_TAG_UPDATE: sv.processServerTagUpdate,
    SERVER_MEMBER_AVATAR_UPDATE: sv.processAvatarUpdate,
    SERVER_TAG_DEFINITION_CREATE: sv.processTagDefinitionCreate,
    SERVER_TAG_DEFINITION_UPDATE: sv.processTagDefinitionUpdate,
    SERVER_TAG_DEFINITION_DELETE: sv.processTagDefinitionDelete,
    SERVER_MEMBER_KICK: sv.processMemberKick,
    SERVER_MEMBER_BAN: sv.processMemberBan,
    SERVER_MEMBER_MOVE: sv.processMemberMove,
    SCREENING_APPROVED: sv.processScreeningApproved,
  },
  permissions: { PERMISSION_UPDATE: processPermissionUpdate },
  ready: { SESSION_READY: processSessionReady, SESSION_READY_FAILED: processSessionReadyFailed },
};
