import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { messageStore as S } from "./messageStore";
import { useGapIndicator, useLoadingState, useMessages } from "./views";
import { msg } from "./testServer";

describe("views", () => {
  it("a change to one conversation re-renders none of another's views", () => {
    S.clearAllMessages();
    S.ensureBuffer("a", false);
    S.ensureBuffer("b", false);
    let renders = 0;
    const view = renderHook(() => {
      renders += 1;
      return [useMessages("a"), useLoadingState("a"), useGapIndicator("a").gapCount] as const;
    });
    const before = renders;
    act(() => {
      S.addOptimisticMessage("b", msg(1, { id: "temp_1_x", _optimistic: true }));
      S.setReplyingTo(null);
    });
    expect(renders).toBe(before);
    act(() => void S.addOptimisticMessage("a", msg(2, { id: "temp_2_x", _optimistic: true })));
    expect(renders).toBe(before + 1);
    expect(view.result.current[0].map((m) => m.id)).toEqual(["temp_2_x"]);
    expect(view.result.current[1]).toEqual({ isLoading: false, isLoadingOlder: false, isLoadingNewer: false, hasMore: true, hasNewer: false, ready: false, fetchError: null });
  });
});
