import { afterEach, describe, expect, it, vi } from "vitest";
import { QueryClient } from "@tanstack/react-query";
import { gatewayHooks, setGatewayHooks, type GatewayHooks } from "./gatewayHooks";
import { processReconnect } from "./reconnectProc";
import { socketService } from "./socketService";

const defaults: GatewayHooks = { ...gatewayHooks };
afterEach(() => {
  setGatewayHooks(defaults);
  vi.restoreAllMocks();
});

describe("processing after a reconnection", () => {
  it("fills the gap of the viewed channels at their newest, marks the rest, re-sends server and range, reloads points, drops user and member data", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const fetched: string[] = [];
    const marked: string[][] = [];
    const requested: unknown[] = [];
    const setActive = vi.spyOn(socketService, "setActiveServer").mockImplementation(() => {});
    const points = vi.fn(() => Promise.resolve());
    setGatewayHooks({
      viewedChannelIds: () => ["c1", "c2", "c1", "c3"],
      isChannelAtNewest: (id) => id !== "c2",
      markOtherChannelsStale: (live) => void marked.push([...live]),
      fetchNewerMessages: (id) => (id === "c3" ? Promise.reject(new Error("down")) : Promise.resolve(void fetched.push(id))),
      activeServerId: () => "s1",
      subscribedMemberRange: () => ({ serverId: "s1", start: 0, end: 99 }),
      requestMemberRange: (r) => void requested.push(r),
      pointsLoaded: () => true,
      reloadPoints: points,
    });
    const qc = new QueryClient();
    for (const key of [["userdata", "u1"], ["members", "s1"], ["messages", "c1"]]) qc.setQueryData(key, 1);
    await processReconnect({}, { userId: "u1", queryClient: qc });
    expect(marked).toEqual([["c1", "c2", "c3"]]);
    expect(fetched).toEqual(["c1"]);
    expect(setActive).toHaveBeenCalledWith("s1");
    expect(requested).toEqual([{ serverId: "s1", start: 0, end: 99 }]);
    expect(points).toHaveBeenCalledTimes(1);
    const stale = qc.getQueryCache().getAll().filter((q) => q.state.isInvalidated).map((q) => q.queryKey[0]);
    expect(stale).toEqual(["userdata", "members"]);
  });

  it("a failing step is logged and the next steps still run", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const points = vi.fn(() => Promise.resolve());
    setGatewayHooks({
      viewedChannelIds: () => {
        throw new Error("store gone");
      },
      activeServerId: () => null,
      pointsLoaded: () => true,
      reloadPoints: points,
    });
    await processReconnect({}, { userId: "u1", queryClient: null });
    expect(points).toHaveBeenCalledTimes(1);
    expect(errors.mock.calls.map((c) => String(c[1]))).toEqual(["Gap fill:"]);
  });
});
