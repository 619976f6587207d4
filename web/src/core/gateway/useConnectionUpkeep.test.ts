import { cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { gatewayHooks, setGatewayHooks, type GatewayHooks } from "./gatewayHooks";
import { onlineState } from "./onlineState";
import { socketService } from "./socketService";
import { useConnectionUpkeep } from "./useConnectionUpkeep";

vi.mock("./sessionAdapter", () => ({ useSignedInUserId: () => "u1" }));

const defaults: GatewayHooks = { ...gatewayHooks };
const link = { connected: false };
let refresh: ReturnType<typeof vi.fn>;

beforeEach(() => {
  vi.useFakeTimers();
  link.connected = false;
  onlineState.setState({ online: true });
  refresh = vi.fn(() => true);
  vi.spyOn(socketService, "refresh").mockImplementation(refresh);
  vi.spyOn(socketService, "connected", "get").mockImplementation(() => link.connected);
});
afterEach(() => {
  cleanup();
  setGatewayHooks(defaults);
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const setVisibility = (v: "hidden" | "visible") => {
  vi.spyOn(document, "visibilityState", "get").mockReturnValue(v);
  document.dispatchEvent(new Event("visibilitychange"));
};

describe("connection upkeep", () => {
  it.each([
    [false, 2],
    [true, 1],
  ])("refreshes 1 s after sign-in and, when connected is %s, 2 s later: %d refreshes", (connected, n) => {
    renderHook(() => useConnectionUpkeep());
    vi.advanceTimersByTime(999);
    expect(refresh).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    link.connected = connected;
    vi.advanceTimersByTime(2000);
    expect(refresh).toHaveBeenCalledTimes(n);
  });

  it("a page visible again refreshes, and after more than 2 s hidden fetches the viewed channels", async () => {
    const fetched: string[] = [];
    setGatewayHooks({ viewedChannelIds: () => ["c1", "c2"], fetchNewerMessages: (id) => Promise.resolve(void fetched.push(id)) });
    renderHook(() => useConnectionUpkeep());
    vi.advanceTimersByTime(5000);
    refresh.mockClear();
    setVisibility("hidden");
    vi.advanceTimersByTime(2000);
    setVisibility("visible");
    await vi.advanceTimersByTimeAsync(0);
    expect([refresh.mock.calls.length, fetched]).toEqual([1, []]);
    setVisibility("hidden");
    vi.advanceTimersByTime(2001);
    setVisibility("visible");
    await vi.advanceTimersByTimeAsync(0);
    expect([refresh.mock.calls.length, fetched]).toEqual([2, ["c1", "c2"]]);
  });

  it("online refreshes and restores a call; the periodic check runs only while online; unload flushes read acks", () => {
    const restore = vi.fn();
    const flush = vi.fn();
    setGatewayHooks({ restoreInterruptedCall: restore, flushReadAcks: flush });
    renderHook(() => useConnectionUpkeep());
    link.connected = true;
    vi.advanceTimersByTime(300_000);
    expect(refresh).toHaveBeenCalledTimes(2); // the 1 s one and the periodic one
    onlineState.setState({ online: false });
    vi.advanceTimersByTime(300_000);
    expect(refresh).toHaveBeenCalledTimes(2);
    window.dispatchEvent(new Event("online"));
    expect(refresh).toHaveBeenCalledTimes(3);
    expect(restore).toHaveBeenCalledTimes(1);
    window.dispatchEvent(new Event("beforeunload"));
    expect(flush).toHaveBeenCalledTimes(1);
  });

  it("the first authentication answer of the page restores an interrupted call, once", () => {
    const restore = vi.fn();
    setGatewayHooks({ restoreInterruptedCall: restore });
    const { unmount } = renderHook(() => useConnectionUpkeep());
    const answer = () => [...(socketService.listeners.get("authenticated") ?? [])].forEach((cb) => cb({ success: false }));
    answer();
    answer();
    unmount();
    renderHook(() => useConnectionUpkeep()); // a later sign-in
    answer();
    expect(restore).toHaveBeenCalledTimes(1);
  });
});
