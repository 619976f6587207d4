// The window event a search result, a reply line or a handler sends to scroll the open
// conversation's list to a message.
export const SCROLL_TO_MESSAGE_EVENT = "scrollToMessage";

export type ScrollToMessageDetail = { messageId: string; channelId: string };

export function requestScrollToMessage(channelId: string, messageId: string): void {
  window.dispatchEvent(new CustomEvent<ScrollToMessageDetail>(SCROLL_TO_MESSAGE_EVENT, { detail: { messageId, channelId } }));
}
