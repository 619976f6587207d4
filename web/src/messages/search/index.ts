// Finding messages again: the search panel, a channel's pins and the saved messages.
export { MessageSearchPanel, type MessageSearchPanelProps } from "./MessageSearchPanel";
export { parseSearchQuery, type ParsedQuery, type SearchChip, type SearchRequestParams, type SearchSort } from "./queryParser";
export type { SearchResult, SearchScope } from "./searchApi";
export {
  savedMessagesState,
  fetchSaved,
  saveMessage,
  unsaveMessage,
  isSaved,
  resetSavedMessages,
  useSavedMessages,
  useIsSaved,
  savedMessagePath,
  SAVED_PAGE_SIZE,
  type SavedMessage,
  type SavedMessagesFields,
} from "./savedMessagesState";
export { pinStore, useChannelPins, usePinnedMark, type PinRecord, type ChannelPins, type PinsUpdate } from "../store/pinStore";
