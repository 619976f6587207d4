import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { initI18n } from "../../i18n";

const buffers: Record<string, { ready: boolean; fetchError: string | null } | undefined> = {};
const reads: string[] = [];
const profile = vi.fn();

vi.mock("../../messages", () => ({
  messageStore: {
    setActiveChannel: () => {},
    clearActiveChannel: () => {},
    getBuffer: (k: string) => buffers[k],
    fetchInitialMessages: vi.fn(async () => ({ success: true })),
    getLastMessageId: () => null,
  },
  getMessageState: () => ({ _lastAckedDm: {} }),
  updateReadStatus: (peer: string) => reads.push(peer),
}));
vi.mock("../userProfileCache", () => ({ fetchUserProfile: (id: string) => profile(id) }));
const lookup = vi.fn();
vi.mock("../../core/session/authFetch", () => ({ getUserById: (id: string) => lookup(id) }));

const { useRecipientManager, READY_WAIT_MS } = await import("./useRecipientManager");
const { friendState, initialFriendFields } = await import("../friendState");

beforeAll(() => initI18n());
beforeEach(() => {
  vi.useFakeTimers();
  reads.length = 0;
  for (const k of Object.keys(buffers)) delete buffers[k];
  friendState.setState(initialFriendFields());
});
afterEach(() => vi.useRealTimers());

describe("useRecipientManager", () => {
  it("marks the conversation read once the buffer is ready, or after 10 s without it", async () => {
    profile.mockResolvedValue({ id: "u_a", name: "Ann" });
    buffers.u_a = { ready: false, fetchError: null };
    const { result } = renderHook(() => useRecipientManager("u_a"));
    await act(async () => void (await vi.advanceTimersByTimeAsync(READY_WAIT_MS - 200)));
    expect(reads).toEqual([]);
    await act(async () => void (await vi.advanceTimersByTimeAsync(300)));
    expect(reads).toEqual(["u_a"]);
    expect(result.current.recipient).toMatchObject({ id: "u_a", name: "Ann", status: "offline" });
    expect(result.current.messagesError).toBeNull();

    buffers.u_b = { ready: false, fetchError: null };
    renderHook(() => useRecipientManager("u_b"));
    buffers.u_b = { ready: true, fetchError: null };
    await act(async () => void (await vi.advanceTimersByTimeAsync(150)));
    expect(reads).toEqual(["u_a", "u_b"]);
  });

  it("a failed load says so; a profile that fails falls back on the cached user lookup, else the failure text", async () => {
    profile.mockRejectedValue(new Error("offline"));
    lookup.mockImplementation(async (id: string) => {
      if (id === "u_a") return { id, name: "Ann from the lookup" };
      throw new Error("offline");
    });
    buffers.u_a = { ready: false, fetchError: "HTTP 500" };
    // The friend store's copy is not the page's source: the lookup's record is.
    friendState.setState({ friends: [{ otherUserId: "u_z", details: { name: "Zed from friends" } } as never] });
    const known = renderHook(() => useRecipientManager("u_a"));
    await act(async () => void (await vi.advanceTimersByTimeAsync(150)));
    expect(known.result.current.messagesError).toBe("Failed to load messages. Please check your connection.");
    expect(known.result.current.recipient?.name).toBe("Ann from the lookup");
    expect(reads).toEqual([]);

    const unknown = renderHook(() => useRecipientManager("u_z"));
    await act(async () => void (await vi.advanceTimersByTimeAsync(150)));
    expect(unknown.result.current.userError).toBe("Failed to load user information");
    expect(unknown.result.current.recipient).toBeNull();
  });
});
