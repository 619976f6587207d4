import { afterEach, describe, expect, it, vi } from "vitest";
import { socketService } from "../core/gateway/socketService";
import { requestMemberList, requestServerMembers, subscribeMemberRange, unsubscribeMemberList } from "./gateway";

afterEach(() => vi.restoreAllMocks());

describe("member list requests", () => {
  it.each([
    ["REQUEST_SERVER_MEMBERS", { serverId: "s1", offset: 0, limit: 100 }, () => requestServerMembers("s1")],
    ["REQUEST_SERVER_MEMBERS", { serverId: "s1", offset: 200, limit: 50, online: true }, () => requestServerMembers("s1", 200, 50, true)],
    ["REQUEST_MEMBER_LIST", { serverId: "s1", rangeStart: 0, rangeEnd: 99 }, () => requestMemberList("s1", 0, 99)],
    ["MEMBER_LIST_SUBSCRIBE", { serverId: "s1", rangeStart: 100, rangeEnd: 199 }, () => subscribeMemberRange("s1", 100, 199)],
    ["MEMBER_LIST_UNSUBSCRIBE", { serverId: "s1" }, () => unsubscribeMemberList("s1")],
  ])("%s %j", (event, payload, call) => {
    const emit = vi.spyOn(socketService, "emit").mockReturnValue(false);
    expect(call()).toBe(false);
    expect(emit.mock.calls).toEqual([[event, payload]]);
  });
});
