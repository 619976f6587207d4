// Expressions: standard, personal and server emoji, stickers and GIFs.
export * from "./types";
export { emojiStore, fetchServerEmojis, fetchMissing, trackUsage, getFrequentEmojis, searchEmojis, emojiById, emojiByName, useServerEmojis } from "./emojiStore";
export { uploadEmoji, deleteEmoji, otherServerIds, otherServersEmojis, EMOJI_FRECENCY_KEY } from "./emojiStore";
export { personalEmojiStore, loadPersonalEmoji, searchPersonal, resetPersonalEmoji, usePersonalEmoji } from "./personalEmoji";
export { addPersonal, renamePersonal, deletePersonal, checkEmojiFile, normaliseEmojiName, type PersonalEmojiStatus, type PersonalEmojiState } from "./personalEmoji";
export { stickerStore, fetchServerStickers, fetchMissingStickers, uploadSticker, deleteSticker, trackStickerUsage, getFrequentStickers, searchStickers, stickerById, stickerByName, useServerStickers } from "./stickerStore";
export { resolvedEmoji, requestEmoji, feedEmojis, useResolvedEmoji, resolverRequestCount, type ResolvedEmoji } from "./emojiResolver";
export { chosenGifUrl, gifPreviewUrl, giphySticker } from "./gifSearch";
export { GifTab, type GifTabProps } from "./GifTab";
export { StickerTab, type StickerTabProps } from "./StickerTab";
export { expressionPicker, open as openExpressionPicker, close as closeExpressionPicker, toggle as toggleExpressionPicker, setTab as setExpressionPickerTab, isOpenFor as isExpressionPickerOpenFor, useExpressionPicker, openGifPicker, setActiveComposer } from "./expressionPicker";
export { ExpressionPicker, type ExpressionPickerProps } from "./ExpressionPicker";
export { EmojiPanel, EmojiSprite, type EmojiPanelProps } from "./EmojiPanel";
export { ReactionPickerHost, openReactionPicker, closeReactionPicker } from "./ReactionPicker";
export { loadEmojiData, emojiDataNow, type StandardEmoji, type EmojiData } from "./emojiData";
export { atlasCell, toneCells } from "../../ui/emoji/emojiAtlas";
export { PersonalEmojiManager } from "./PersonalEmojiManager";
