// The relationship queries: the friend store's loads behind the query cache, so views share
// one fetch and refetch when the processors mark them stale.
import { useInfiniteQuery, useQuery, type QueryClient } from "@tanstack/react-query";
import { useAuthState } from "../core/session/authState";
import {
  getBlockedUsers,
  getConversations,
  getFriends,
  getFriendshipStatus,
  getPendingRequests,
  getSentRequests,
} from "./friendState";
import type { OpResult } from "./friendTypes";

export const LIST_STALE_MS = 60_000;
export const STATUS_STALE_MS = 30_000;

export const relationshipKeys = {
  all: ["relationships"] as const,
  friends: ["relationships", "friends"] as const,
  pending: ["relationships", "pending"] as const,
  sent: ["relationships", "sent"] as const,
  blocked: ["relationships", "blocked"] as const,
  conversations: ["relationships", "conversations"] as const,
  status: (userId: string) => ["relationships", "status", userId] as const,
};

/** A store answer of success false fails the query with its text. */
async function orThrow<T extends object>(run: () => Promise<OpResult<T>>): Promise<T> {
  const r = await run();
  if (!r.success) throw new Error(r.error || "Request failed");
  return r;
}

const lists = {
  friends: () => orThrow(() => getFriends()),
  pending: () => orThrow(() => getPendingRequests()),
  sent: () => orThrow(() => getSentRequests()),
  blocked: () => orThrow(() => getBlockedUsers()),
};

export function listQuery(kind: keyof typeof lists, signedIn: boolean) {
  return { queryKey: relationshipKeys[kind], queryFn: lists[kind], staleTime: LIST_STALE_MS, enabled: signedIn };
}

export function statusQuery(userId: string, signedIn: boolean) {
  return { queryKey: relationshipKeys.status(userId), queryFn: () => getFriendshipStatus(userId), staleTime: STATUS_STALE_MS, enabled: signedIn && !!userId };
}

export function conversationsQuery(signedIn: boolean) {
  return {
    queryKey: relationshipKeys.conversations,
    queryFn: ({ pageParam }: { pageParam: number }) => orThrow(() => getConversations(pageParam, 20)),
    initialPageParam: 1,
    getNextPageParam: (last: Awaited<ReturnType<typeof orThrow<{ pagination: { page: number; hasMore: boolean } }>>>) =>
      last.pagination.hasMore ? last.pagination.page + 1 : undefined,
    staleTime: STATUS_STALE_MS,
    enabled: signedIn,
  };
}

const useSignedIn = () => useAuthState((s) => s.isAuthenticated && !!s.user);

export const useFriendsQuery = () => useQuery(listQuery("friends", useSignedIn()));
export const usePendingRequestsQuery = () => useQuery(listQuery("pending", useSignedIn()));
export const useSentRequestsQuery = () => useQuery(listQuery("sent", useSignedIn()));
export const useBlockedUsersQuery = () => useQuery(listQuery("blocked", useSignedIn()));
export const useRelationshipStatus = (userId: string) => useQuery(statusQuery(userId, useSignedIn()));
export const useConversationsQuery = () => useInfiniteQuery(conversationsQuery(useSignedIn()));

/** Marks every relationship query stale (views refetch what they show). */
export function invalidateRelationships(qc: QueryClient): Promise<void> {
  return qc.invalidateQueries({ queryKey: relationshipKeys.all });
}
