import { describe, expect, it, vi } from "vitest";
import { callRoute, disconnectFromCall, type DisconnectDeps } from "./callStrip";

function rig(location: { serverId: string | null; channelId: string | null } | null, { failLeave = false, stillInCall = false } = {}) {
  const log: string[] = [];
  const adapter: DisconnectDeps["adapter"] = {
    callLocation: () => location,
    leaveCall: vi.fn(async () => {
      log.push("leave");
      if (failLeave) throw new Error("no");
    }),
    hasCurrentCall: () => stillInCall,
    disconnectRoom: vi.fn(() => void log.push("disconnect room")),
  };
  const navigate = vi.fn();
  const emit = (e: Event) => void log.push(`${e.type} ${JSON.stringify((e as CustomEvent).detail)}`);
  return { adapter, navigate, emit, log };
}

describe("disconnectFromCall", () => {
  it("tells the server page about the channel, leaves, drops the room and ends on the call's server", async () => {
    const r = rig({ serverId: "S", channelId: "C" });
    expect(await disconnectFromCall({ ...r, pathname: "/servers/S/channels/C" })).toBe(true);
    expect(r.log).toEqual([
      'markChannelAsLeft {"serverId":"S","channelId":"C"}',
      'clearSelectedChannel {"serverId":"S","channelId":"C"}',
      "leave",
      "disconnect room",
    ]);
    expect(r.navigate).toHaveBeenCalledWith("/servers/S", { replace: true });
  });

  it("a call without a place sends only the clearing event with nulls and goes to the server in the address", async () => {
    const r = rig(null);
    await disconnectFromCall({ ...r, pathname: "/servers/T/channels/x" });
    expect(r.log.slice(0, 1)).toEqual(['clearSelectedChannel {"serverId":null,"channelId":null}']);
    expect(r.navigate).toHaveBeenCalledWith("/servers/T", { replace: true });
  });

  it("outside any server ends on the dashboard; a call still current keeps the room", async () => {
    const r = rig(null, { stillInCall: true });
    await disconnectFromCall({ ...r, pathname: "/dm/u_bob" });
    expect(r.adapter.disconnectRoom).not.toHaveBeenCalled();
    expect(r.navigate).toHaveBeenCalledWith("/dashboard", { replace: true });
  });

  it("a failed leave moves nothing and reports the failure", async () => {
    const r = rig({ serverId: "S", channelId: "C" }, { failLeave: true });
    expect(await disconnectFromCall({ ...r, pathname: "/servers/S" })).toBe(false);
    expect(r.adapter.disconnectRoom).not.toHaveBeenCalled();
    expect(r.navigate).not.toHaveBeenCalled();
  });
});

describe("callRoute", () => {
  it.each([
    ["a direct call opens the recipient's conversation", { place: { kind: "direct", recipientId: "u_b", initiatorId: "u_a" } }, "/dm/u_b"],
    ["else the initiator's", { place: { kind: "direct", initiatorId: "u_a" } }, "/dm/u_a"],
    ["a channel call opens its channel", { place: { kind: "channel", serverId: "S", channelId: "C" } }, "/servers/S/channels/C"],
    ["the room's record fills a missing place", { place: null, roomPlace: { serverId: "S", channelId: "C" } }, "/servers/S/channels/C"],
    ["with neither: nowhere", { place: { kind: "channel", serverId: "S" } }, null],
  ])("%s", (_n, view, want) => {
    expect(callRoute({ connection: "connected", ...view } as never)).toBe(want);
  });
});
