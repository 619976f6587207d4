// Expressions: standard, personal and server emoji, stickers and GIFs.
export * from "./types";
export { emojiStore, fetchServerEmojis, fetchMissing, trackUsage, getFrequentEmojis, searchEmojis, emojiById, emojiByName, useServerEmojis } from "./emojiStore";
export { personalEmojiStore, loadPersonalEmoji, searchPersonal, resetPersonalEmoji, usePersonalEmoji } from "./personalEmoji";
export { GifTab, type GifTabProps } from "./GifTab";
export { StickerTab, type StickerTabProps } from "./StickerTab";
