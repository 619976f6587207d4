// The store's reactive views for components; each selects one conversation or one field,
// so a change elsewhere re-renders nothing here.
import { useShallow } from "zustand/react/shallow";
import { dismissGap } from "./messageActions";
import { useMessageState, own } from "./messageState";
import type { ChannelBuffer, Message, ScrollPosition } from "./types";

const NO_MESSAGES: Message[] = [];

export const useActiveChannelId = (): string | null => useMessageState((s) => s.activeChannelId);
export const useIsDMContext = (): boolean => useMessageState((s) => s.isDMContext);
export const useActiveBuffer = (): ChannelBuffer | undefined => useMessageState((s) => (s.activeChannelId ? own(s.channels, s.activeChannelId) : undefined));
export const useMessages = (key: string | null | undefined): Message[] => useMessageState((s) => (key ? own(s.channels, key)?.messages : undefined) ?? NO_MESSAGES);

export type LoadingState = {
  isLoading: boolean;
  isLoadingOlder: boolean;
  isLoadingNewer: boolean;
  hasMore: boolean;
  hasNewer: boolean;
  ready: boolean;
  fetchError: string | null;
};

export function useLoadingState(key: string | null | undefined): LoadingState {
  return useMessageState(
    useShallow((s) => {
      const b = key ? own(s.channels, key) : undefined;
      return {
        isLoading: b?.isLoadingInitial ?? false,
        isLoadingOlder: b?.isLoadingOlder ?? false,
        isLoadingNewer: b?.isLoadingNewer ?? false,
        hasMore: b?.hasMoreBefore ?? true,
        hasNewer: b?.hasMoreAfter ?? false,
        ready: b?.ready ?? false,
        fetchError: b?.fetchError ?? null,
      };
    }),
  );
}

export function useGapIndicator(key: string | null | undefined): { gapCount: number; dismiss: () => void } {
  const gapCount = useMessageState((s) => (key ? (own(s.channels, key)?.gapCount ?? 0) : 0));
  return { gapCount, dismiss: () => key && dismissGap(key) };
}

export const useReplyState = () => useMessageState(useShallow((s) => ({ replyingTo: s.replyingTo, replyMessages: s.replyMessages })));
export const useGoneReplyParents = (): string[] => useMessageState((s) => s.goneReplyParents);
export const useScrollPosition = (key: string | null | undefined): ScrollPosition | undefined => useMessageState((s) => (key ? s.scrollPositions[key] : undefined));
