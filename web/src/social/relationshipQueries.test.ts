import { QueryClient } from "@tanstack/react-query";
import { describe, expect, it, vi } from "vitest";

const answers = vi.hoisted(() => ({ friends: { success: true } as Record<string, unknown>, conversations: [] as Record<string, unknown>[] }));
vi.mock("./friendState", () => ({
  getFriends: async () => answers.friends,
  getPendingRequests: async () => ({ success: true }),
  getSentRequests: async () => ({ success: true }),
  getBlockedUsers: async () => ({ success: true }),
  getFriendshipStatus: async () => "friends",
  getConversations: async (page: number) => answers.conversations[page - 1],
}));

const { conversationsQuery, listQuery, statusQuery, relationshipKeys } = await import("./relationshipQueries");

describe("relationship queries", () => {
  it.each([
    [{ success: false, error: "Failed to fetch friends" }, "Failed to fetch friends"],
    [{ success: false, error: "" }, "Request failed"],
  ])("a store answer %j fails the query with %j", async (answer, text) => {
    answers.friends = answer;
    const qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    await expect(qc.fetchQuery(listQuery("friends", true))).rejects.toThrow(text);
  });

  it("keys, freshness and the signed-in gate", () => {
    expect(listQuery("blocked", true)).toMatchObject({ queryKey: ["relationships", "blocked"], staleTime: 60_000, enabled: true });
    expect(listQuery("friends", false).enabled).toBe(false);
    expect(statusQuery("u_b", true)).toMatchObject({ queryKey: ["relationships", "status", "u_b"], staleTime: 30_000 });
    expect(conversationsQuery(true)).toMatchObject({ queryKey: relationshipKeys.conversations, staleTime: 30_000, initialPageParam: 1 });
  });

  it("conversation pages follow while the last one says there are more", async () => {
    const page = (n: number, hasMore: boolean) => ({ success: true, conversations: [], pagination: { page: n, limit: 20, total: 40, hasMore } });
    answers.conversations = [page(1, true), page(2, false)];
    const qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    const q = conversationsQuery(true);
    const first = await qc.fetchInfiniteQuery(q);
    expect(q.getNextPageParam(first.pages[0]!)).toBe(2);
    const fresh = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    const both = await fresh.fetchInfiniteQuery({ ...q, pages: 2 });
    expect(both.pages.map((p) => p.pagination.page)).toEqual([1, 2]);
    expect(q.getNextPageParam(both.pages[1]!)).toBeUndefined();
  });
});
