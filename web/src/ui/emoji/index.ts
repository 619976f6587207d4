// Emoji drawn from the sprite atlases the picker ships.
export { EmojiImage, EmojiText, spriteLook } from "./EmojiText";
export { EmojiInk } from "./EmojiInk";
export { emojiRuns, spriteOf, type EmojiRun, type EmojiSprite } from "./emojiRuns";
export { atlasCell, toneCells, ATLAS_COLUMNS, TONE_COLUMNS } from "./emojiAtlas";
