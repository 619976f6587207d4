// Short texts of the composer: the slow-mode status and the reply bar's preview.
import { t } from "@lingui/core/macro";
import type { Message } from "../store/types";

export function slowmodeText(seconds: number): string {
  const s = Math.max(0, Math.ceil(seconds));
  if (s < 60) return t`Slowmode — ${s}s`;
  const m = Math.floor(s / 60);
  const ss = String(s % 60).padStart(2, "0");
  return t`Slowmode — ${m}:${ss}`;
}

type Loose = Message & { stickerItems?: { url?: string; name?: string; isGif?: boolean; format?: string }[] };

/** What follows "Replying to" and the author: `markup` is text to draw, `plain` a description. */
export function replyPreview(message: Loose): { markup: string } | { plain: string } {
  const text = (message.content ?? "").trim();
  if (text) return { markup: text.length > 80 ? `${text.slice(0, 80)}...` : text };
  const files = message.attachments?.length ?? message.attachmentIds?.length ?? 0;
  if (files > 0) return { plain: files === 1 ? t`1 attachment` : t`${files} attachments` };
  const sticker = message.stickerItems?.[0];
  if (sticker) return { plain: sticker.isGif || sticker.format === "gif" || /\.gif(\?|$)/i.test(sticker.url ?? "") ? t`GIF` : t`Sticker` };
  const embed = message.embeds?.[0] as { title?: unknown } | undefined;
  if (embed) return { plain: typeof embed.title === "string" && embed.title ? embed.title : t`Link` };
  return { plain: "" };
}

export function replyAuthor(message: Message): string {
  return message.author?.displayName || message.senderName || message.author?.username || message.senderUsername || "";
}
