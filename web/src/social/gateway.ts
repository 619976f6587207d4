// The member list's requests over the gateway; the server answers with member events.
// Each returns false when the gateway is not connected (nothing is queued).
import { socketService } from "../core/gateway/socketService";

export function requestServerMembers(serverId: string, offset = 0, limit = 100, onlineOnly = false): boolean {
  return socketService.emit("REQUEST_SERVER_MEMBERS", { serverId, offset, limit, ...(onlineOnly ? { online: true } : {}) });
}

export function requestMemberList(serverId: string, rangeStart: number, rangeEnd: number): boolean {
  return socketService.emit("REQUEST_MEMBER_LIST", { serverId, rangeStart, rangeEnd });
}

export function subscribeMemberRange(serverId: string, rangeStart: number, rangeEnd: number): boolean {
  return socketService.emit("MEMBER_LIST_SUBSCRIBE", { serverId, rangeStart, rangeEnd });
}

export function unsubscribeMemberList(serverId: string): boolean {
  return socketService.emit("MEMBER_LIST_UNSUBSCRIBE", { serverId });
}
