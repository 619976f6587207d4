// A message's body: its text, then attachments, embeds, invite cards and stickers.
import { memo, useState, type ReactNode } from "react";
import { useLingui } from "@lingui/react/macro";
import { MarkdownRenderer } from "../markup";
import type { Message } from "../store/types";
import type { MessageBodyProps } from "./index";
import { AttachmentMosaic } from "./AttachmentMosaic";
import { embedsShown, isNsfwRevealed, revealNsfw, useBodyStateVersion } from "./bodyState";
import { extractInvites, hidesText, isLargeEmoji, type Embed } from "./bodyRules";
import { EmbedView } from "./EmbedView";
import { InviteCard } from "./InviteCard";
import { safeHttpUrl } from "./urls";
import { probeWebp } from "./attachments";
import "./body.css";

probeWebp();

function formatEditTime(iso: string | undefined, locale: string): string {
  if (!iso) return "";
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return "";
  try {
    return d.toLocaleString(locale);
  } catch {
    return "";
  }
}

/** Age-restricted media stay blurred behind a button until the user asks to see them. */
function NsfwCover({ messageId, children }: { messageId: string; children: ReactNode }) {
  const { t } = useLingui();
  const [asking, setAsking] = useState(false);
  if (isNsfwRevealed(messageId)) return <>{children}</>;
  return (
    <div className="nsfw-cover" data-nsfw="covered">
      <div className="nsfw-blurred" aria-hidden="true" inert>
        {children}
      </div>
      {asking ? (
        <div className="nsfw-panel" role="dialog">
          <p>{t`This content is from an NSFW channel`}</p>
          <div className="nsfw-actions">
            <button type="button" onClick={() => setAsking(false)}>
              {t`Cancel`}
            </button>
            <button type="button" className="primary" onClick={() => revealNsfw(messageId)}>
              {t`Show content`}
            </button>
          </div>
        </div>
      ) : (
        <button type="button" className="nsfw-button" onClick={() => setAsking(true)}>
          {t`NSFW`}
        </button>
      )}
    </div>
  );
}

function Stickers({ items }: { items: NonNullable<Message["stickerItems"]> }) {
  return (
    <div className="message-stickers">
      {items.map((s, i) => {
        const url = safeHttpUrl(s.url);
        return url ? <img key={`${s.id}:${i}`} className="message-sticker" src={url} alt={s.name ?? ""} title={s.name ?? ""} width={160} height={160} /> : null;
      })}
    </div>
  );
}

function MessageBodyView({ message: m, onUserMention, onChannelMention, channelResolver, roleResolver, onRemoveAttachment }: MessageBodyProps) {
  const { t, i18n } = useLingui();
  useBodyStateVersion();
  const content = m.content ?? "";
  const embeds = (Array.isArray(m.embeds) ? m.embeds : []).filter((e): e is Embed => !!e && typeof e === "object");
  const showEmbeds = embedsShown(m);
  const stickers = (m.stickerItems ?? []).filter((s) => s && typeof s === "object");
  const hidden = hidesText(content, { embeds, embedsShown: showEmbeds, stickers: stickers.length });
  const large = !hidden && isLargeEmoji(content);
  const invites = extractInvites(content);
  const attachments = m.attachments ?? [];
  const edited = m.isEdited || !!m.editedAt;
  const editTime = formatEditTime(m.editedAt ?? m.updatedAt, i18n.locale);
  const messageTime = formatEditTime(m.createdAt ?? m.timestamp, i18n.locale);
  const mediaPart = (node: ReactNode) => (m.isNsfw ? <NsfwCover messageId={m.id}>{node}</NsfwCover> : node);
  return (
    <div className="message-body" data-large-emoji={large ? "true" : undefined}>
      {content && !hidden && (
        <div className={`message-text${large ? " large-emoji" : ""}`}>
          <MarkdownRenderer
            content={content}
            surface="message"
            mentions={m.mentions}
            onUserMention={onUserMention}
            onChannelMention={onChannelMention}
            channelResolver={channelResolver}
            roleResolver={roleResolver}
          />
          {edited && (
            <span className="message-edited" title={editTime || t`edited`}>
              {" "}
              {t`(edited)`}
            </span>
          )}
        </div>
      )}
      {attachments.length > 0 && mediaPart(<AttachmentMosaic attachments={attachments} onRemove={onRemoveAttachment} messageTime={messageTime} />)}
      {showEmbeds && embeds.length > 0 && mediaPart(
        <div className="message-embeds">
          {embeds.map((e, i) => (
            <EmbedView key={i} embed={e} messageId={m.id} />
          ))}
        </div>,
      )}
      {invites.length > 0 && (
        <div className="message-invites">
          {invites.map((code) => (
            <InviteCard key={code} code={code} />
          ))}
        </div>
      )}
      {stickers.length > 0 && mediaPart(<Stickers items={stickers} />)}
    </div>
  );
}

export const MessageBody = memo(MessageBodyView);
