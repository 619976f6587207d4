// The pieces of a message row: avatar and header, the failed-send line, hidden content,
// the thread preview and the image viewer.
import { useState, type MouseEvent } from "react";
import { useLingui } from "@lingui/react/macro";
import { navigateTo } from "../../servers";
import { Modal } from "../../ui/dialogs";
import { EmojiText } from "../../ui/emoji";
import { AlertIcon, CloseIcon } from "../../ui/icons";
import { initials, nameHue } from "../../ui/nameHue";
import { safeHttpUrl } from "../body/urls";
import { cancelOptimisticMessage, retryMessage, sendFailureText } from "../send/messageSend";
import type { Message, ThreadInfo } from "../store/types";
import type { AuthorStanding } from "./authorRole";
import { hiddenText, reveal, type HiddenReason } from "./hiddenContent";
import type { ConversationRef } from "./listContext";
import { formatFullTimestamp, formatMessageTime } from "./timeLabels";
import type { MessageGroupData } from "./types";

export function Avatar({ group, onOpen }: { group: MessageGroupData; onOpen: (e: MouseEvent<HTMLElement>) => void }) {
  const url = safeHttpUrl(group.senderAvatar);
  const [failedUrl, setFailedUrl] = useState<string | null>(null);
  const src = url && url !== failedUrl ? url : null;
  const decoration = safeHttpUrl(group.senderAvatarDecorationUrl);
  return (
    <button type="button" className="message-avatar" onClick={onOpen} tabIndex={-1} aria-hidden="true">
      {src ? (
        <img className="message-avatar-image" src={src} alt="" loading="lazy" onError={() => setFailedUrl(src)} />
      ) : (
        <span className="message-avatar-image message-avatar-initials" style={{ background: `hsl(${nameHue(group.senderName)} 45% 40%)` }}>
          {initials(group.senderName)}
        </span>
      )}
      {decoration && <img className="message-avatar-decoration" src={decoration} alt="" />}
    </button>
  );
}

type Tag = { text: string; color: string | null; emoji: string | null; icon: string | null };

/** The primary tag as the server sends it: bare text or an object. */
function readPrimaryTag(v: unknown): Tag | null {
  if (typeof v === "string") return v.trim() ? { text: v.trim(), color: null, emoji: null, icon: null } : null;
  if (!v || typeof v !== "object") return null;
  const o = v as Record<string, unknown>;
  const text = [o.tag, o.name, o.text].find((x): x is string => typeof x === "string" && !!x.trim());
  if (!text) return null;
  const s = (x: unknown) => (typeof x === "string" && x ? x : null);
  return { text, color: s(o.color), emoji: s(o.emoji), icon: safeHttpUrl(o.iconUrl ?? o.icon ?? o.badgeUrl) };
}

function TagChip({ tag, className }: { tag: Tag; className: string }) {
  return (
    <span className={`message-tag ${className}`} style={tag.color ? { color: tag.color, borderColor: tag.color } : undefined}>
      {tag.icon ? <img className="message-tag-icon" src={tag.icon} alt="" /> : tag.emoji ? <span className="message-tag-emoji">{tag.emoji}</span> : null}
      {tag.text}
    </span>
  );
}

export function AuthorHeader({ group, first, standing, onOpen }: { group: MessageGroupData; first: Message; standing: AuthorStanding; onOpen: (e: MouseEvent<HTMLElement>) => void }) {
  const { t } = useLingui();
  const primary = readPrimaryTag(group.senderPrimaryTag);
  const serverTag: Tag | null = group.senderServerTag ? { text: group.senderServerTag, color: group.senderServerTagColor, emoji: group.senderServerTagEmoji, icon: null } : null;
  const when = first.createdAt ?? first.timestamp ?? "";
  const badge = standing.badge;
  return (
    <div className="message-header">
      <button type="button" className="message-author" style={standing.color ? { color: standing.color } : undefined} onClick={onOpen}>
        <EmojiText text={group.senderName} />
      </button>
      {primary && <TagChip tag={primary} className="message-primary-tag" />}
      {badge && (
        <span className="message-role-badge" data-badge={badge.kind}>
          {badge.kind === "owner" ? t`Owner` : badge.kind === "admin" ? t`Admin` : badge.name}
        </span>
      )}
      {group.senderIsBot && <span className="message-bot-tag">{t`BOT`}</span>}
      {serverTag && serverTag.text !== primary?.text && <TagChip tag={serverTag} className="message-server-tag" />}
      <time className="message-time" dateTime={when} title={formatFullTimestamp(when)}>
        {formatMessageTime(when)}
      </time>
    </div>
  );
}

// Copies whose Retry runs: their line stays up (reading "Retrying...") while the copy is
// marked as sending again.
const retrying = new Set<string>();
export const isRetrying = (m: Message): boolean => retrying.has(m._tempId ?? m.id);

export function FailedLine({ message: m }: { message: Message }) {
  const { t } = useLingui();
  const tempId = m._tempId ?? m.id;
  const [busy, setBusy] = useState(() => retrying.has(tempId));
  const { text, isReason } = sendFailureText(m);
  const retry = async () => {
    retrying.add(tempId);
    setBusy(true);
    try {
      await retryMessage(tempId);
    } finally {
      retrying.delete(tempId);
      setBusy(false);
    }
  };
  return (
    <div className="message-failed" role="alert">
      <span className="message-failed-icon" aria-hidden="true">
        <AlertIcon />
      </span>
      <span className="message-failed-text">{text}</span>
      <button type="button" className="message-failed-retry" onClick={() => void retry()} disabled={busy}>
        {busy ? t`Retrying...` : t`Retry`}
      </button>
      <button type="button" className="message-failed-remove" onClick={() => cancelOptimisticMessage(tempId)}>
        {t`Remove`}
      </button>
      {isReason && <span className="message-failed-note">{t`Message not sent`}</span>}
    </div>
  );
}

export function HiddenNotice({ reason, messageId, onShow }: { reason: HiddenReason; messageId: string; onShow: () => void }) {
  const { t } = useLingui();
  return (
    <div className="message-hidden" data-hidden={reason}>
      <span className="message-hidden-text">{hiddenText(reason)}</span>
      <button
        type="button"
        className="message-hidden-show"
        onClick={() => {
          reveal(messageId);
          onShow();
        }}
      >
        {t`Show message`}
      </button>
    </div>
  );
}

function lastReplyText(v: unknown): string {
  if (typeof v === "string") return v;
  if (v && typeof v === "object") {
    const c = (v as { content?: unknown }).content;
    if (typeof c === "string") return c;
  }
  return "";
}

export function ThreadPreview({ thread, conversation }: { thread: ThreadInfo; conversation: ConversationRef }) {
  const { t } = useLingui();
  const count = Math.max(0, Number(thread.replyCount) || 0);
  const last = lastReplyText(thread.lastReply);
  const open = () => {
    if (!conversation.serverId || !conversation.channelId) return;
    const s = encodeURIComponent(conversation.serverId);
    const c = encodeURIComponent(conversation.channelId);
    navigateTo(`/servers/${s}/channels/${c}/threads/${encodeURIComponent(thread.postId)}`);
  };
  return (
    <button type="button" className="thread-preview" onClick={open}>
      <span className="thread-preview-title">{thread.title ?? ""}</span>
      <span className="thread-preview-count">{count === 1 ? t`1 Message` : t`${count} Messages`}</span>
      <span className="thread-preview-last">{count === 0 ? t`No recent messages in this thread.` : last}</span>
    </button>
  );
}

export function ImageViewer({ src, alt, onClose }: { src: string; alt: string; onClose: () => void }) {
  const { t } = useLingui();
  return (
    <Modal isOpen onClose={onClose} bare size="full" aria-label={t`Image viewer`} className="image-viewer">
      <div className="image-viewer-stage" onClick={(e) => e.target === e.currentTarget && onClose()}>
        <img className="image-viewer-image" src={src} alt={alt} />
        <button type="button" className="image-viewer-close" onClick={onClose} aria-label={t`Close image`}>
          <CloseIcon />
        </button>
      </div>
    </Modal>
  );
}
