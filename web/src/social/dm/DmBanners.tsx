// The direct conversation's bars over its list: back to the present while reading older
// messages, and the round button down to the newest.
import { Plural, useLingui } from "@lingui/react/macro";
import { messageStore, useGapIndicator } from "../../messages";
import type { ListBannerState } from "../../messages";
import { ArrowDownIcon } from "../../ui/icons";

export const PRESENT_SCROLL_DELAY_MS = 100;

export function DmBanners({ state }: { state: ListBannerState }) {
  const { t } = useLingui();
  const key = state.conversation.key;
  const { gapCount } = useGapIndicator(key);
  const jumpToPresent = () => {
    messageStore.dismissGap(key);
    state.clearArrivals();
    void messageStore.forceRefreshMessages(key, true).then(() => setTimeout(() => state.scrollToBottom(), PRESENT_SCROLL_DELAY_MS));
  };
  return (
    <div className="message-list-banners">
      {state.hasNewer && !state.isLoadingNewer && (
        <div className="message-list-banner message-list-banner--older" role="status">
          <span className="message-list-banner-text">
            {gapCount > 0 ? (
              <>
                <span className="dm-gap-count">{gapCount}</span> <Plural value={gapCount} one="new message" other="new messages" />
              </>
            ) : (
              t`You're viewing older messages`
            )}
          </span>
          <button type="button" onClick={jumpToPresent}>
            {t`Jump to present`}
          </button>
        </div>
      )}
      {!state.isAtBottom && (
        <button
          type="button"
          className={`dm-scroll-bottom${state.arrivedWhileAway ? " dm-scroll-bottom--new" : ""}`}
          aria-label={t`Scroll to bottom`}
          onClick={() => {
            state.clearArrivals();
            state.scrollToBottom();
          }}
        >
          <ArrowDownIcon />
        </button>
      )}
    </div>
  );
}
