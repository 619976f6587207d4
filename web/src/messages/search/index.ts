// Finding messages again: the search panel, a channel's pins and the saved messages.
export {};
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
