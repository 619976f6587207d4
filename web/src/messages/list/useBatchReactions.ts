// The list's handle on batch-fetched reactions: requests go to its conversation, and the data
// is dropped when the conversation goes.
import { useEffect, useMemo } from "react";
import { clearReactions, getMessageReactions, hasReactions, isStale, requestMultipleReactions, requestReactions } from "./batchReactions";

export function useBatchReactions(conversationKey: string) {
  useEffect(() => () => clearReactions(), [conversationKey]);
  return useMemo(
    () => ({
      requestReactions: (id: string) => requestReactions(id, conversationKey),
      requestMultipleReactions: (ids: readonly string[]) => requestMultipleReactions(ids, conversationKey),
      getMessageReactions,
      hasReactions,
      clearReactions,
      isStale: (id: string) => isStale(id),
    }),
    [conversationKey],
  );
}
