// Emoji in text drawn from the picker's sprite atlases, so no emoji font is needed. Each picture
// keeps its characters as text: copying, selecting and finding give them back.
import type { CSSProperties } from "react";
import { emojiRuns, type EmojiSprite } from "./emojiRuns";
import "./emoji.css";

/** The class and style that draw a sprite's picture. */
export function spriteLook(sprite: EmojiSprite): { className: string; style: CSSProperties } {
  return { className: sprite.tones ? "emoji emoji--tones" : "emoji", style: { "--emoji-col": sprite.column, "--emoji-row": sprite.row } as CSSProperties };
}

/** One emoji picture from its sprite. */
export function EmojiImage({ sprite }: { sprite: EmojiSprite }) {
  return (
    <span {...spriteLook(sprite)} role="img" aria-label={sprite.text} data-emoji={sprite.key}>
      {sprite.text}
    </span>
  );
}

/** The text with its emoji drawn as pictures; nothing for no text. */
export function EmojiText({ text }: { text: string | null | undefined }) {
  if (!text) return null;
  const runs = emojiRuns(text);
  if (runs.length === 1 && typeof runs[0] === "string") return <>{text}</>;
  return <>{runs.map((r, i) => (typeof r === "string" ? r : <EmojiImage key={i} sprite={r} />))}</>;
}
