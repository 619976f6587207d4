// The channel view's bars over its list: what arrived since the last visit, and the way
// back to the present while reading older messages.
import { useLingui } from "@lingui/react/macro";
import { dismissGap } from "../store/messageActions";
import { forceRefreshMessages } from "../store/messageFetch";
import { markChannelAsRead } from "../unread/unreadActions";
import { formatMessageTime } from "./timeLabels";
import type { ListBannerState } from "./VirtualMessageList";

export function ChannelBanners({ state }: { state: ListBannerState }) {
  const { t } = useLingui();
  const { conversation: c, unread } = state;
  const text = c.channelType === "text" || c.channelType === "announcement";
  const showOlder = state.hasNewer ? !state.isLoadingNewer : !state.isAtBottom || state.arrivedWhileAway;
  const jumpToPresent = () => {
    if (!state.hasNewer) return state.scrollToBottom();
    dismissGap(c.key);
    state.clearArrivals();
    void forceRefreshMessages(c.key, c.isDM).then(() => requestAnimationFrame(() => state.scrollToBottom()));
  };
  const markRead = () => {
    state.dropUnread();
    if (c.channelId) void markChannelAsRead(c.channelId);
  };
  return (
    <div className="message-list-banners">
      {text && unread && (
        <div className="message-list-banner message-list-banner--unread" role="status">
          <span className="message-list-banner-text">
            {unread.count === 1
              ? t`${unread.count} new message since ${formatMessageTime(unread.first.createdAt ?? "")}`
              : t`${unread.count} new messages since ${formatMessageTime(unread.first.createdAt ?? "")}`}
          </span>
          <button type="button" onClick={markRead}>
            {t`Mark As Read`}
          </button>
        </div>
      )}
      {showOlder && (
        <div className="message-list-banner message-list-banner--older" role="status">
          <span className="message-list-banner-text">{t`You're viewing older messages`}</span>
          <button type="button" onClick={jumpToPresent}>
            {t`Jump to present`}
          </button>
        </div>
      )}
    </div>
  );
}
