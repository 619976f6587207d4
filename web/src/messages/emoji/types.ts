// Records of the expression picker: custom emoji (server and personal), stickers and the
// results of the GIF and GIPHY searches, as the platform sends them.

export type CustomEmojiRecord = {
  id: string;
  name: string;
  url: string;
  animated: boolean;
  /** Set for server emoji. */
  serverId?: string;
  /** Set for personal emoji. */
  createdAt?: string;
};

export type StickerRecord = {
  id: string;
  /** Empty for a GIPHY sticker. */
  serverId: string;
  name: string;
  url: string;
  description?: string;
  tags?: string[] | string;
  uploaderId: string;
  createdAt: string;
};

export type MediaFormat = { url: string };

export type GifResult = {
  id: string;
  title?: string;
  content_description?: string;
  url?: string;
  media_formats?: Partial<Record<"gif" | "mp4" | "tinygif" | "nanogif", MediaFormat>>;
};

/** What the emoji panel reports: the text to insert or to react with. */
export type EmojiPick = { emoji: string };

export type PickerTab = "emoji" | "gif" | "sticker";

/** The token a custom emoji takes in text. */
export function emojiToken(e: Pick<CustomEmojiRecord, "id" | "name" | "animated">): string {
  return `<${e.animated ? "a" : ""}:${e.name}:${e.id}>`;
}
