// One group of consecutive messages by one author: the header row, the following rows, and
// the system and call lines that stand alone.
import { memo, useCallback, useEffect, useState, type MouseEvent } from "react";
import { useLingui } from "@lingui/react/macro";
import { useLingui as useLocale } from "@lingui/react";
import { isPlatformBanned, requestBanStatus, useIsPlatformBanned } from "../../core/session/platformBan";
import { channelResolver, roleResolver } from "../../servers";
import { ArrowRightIcon, DotIcon, GameIcon, ImageIcon, MinusIcon, PencilIcon, PhoneIcon, PinIcon, PlusIcon, type Icon } from "../../ui/icons";
import { MessageBody } from "../body";
import { messageHooks } from "../hooks";
import { getBuffer } from "../store/messageActions";
import { usePinnedMark } from "../store/pinStore";
import { messageKind, type Message } from "../store/types";
import { useAuthorStanding, type AuthorStanding } from "./authorRole";
import { CallMessage } from "./CallMessage";
import { ForwardedReference } from "./ForwardedReference";
import { sameGroup } from "./items";
import { hiddenReason, isRevealed, useAuthorRelation, type AuthorRelation } from "./hiddenContent";
import { useListContext, type ListContextValue } from "./listContext";
import { MessageHoverBar, openMessageMenu } from "./MessageActions";
import { MessageReactions } from "./MessageReactions";
import { ReplyLine } from "./ReplyLine";
import { readForwardedRef } from "./replyLine";
import { AuthorHeader, Avatar, FailedLine, HiddenNotice, ImageViewer, isRetrying, ThreadPreview } from "./rowParts";
import { selectionClick, useIsSelected, useSelectionActive } from "./selection";
import { rowKind, systemLine, type SystemSegment } from "./systemLine";
import { formatFullTimestamp, formatGutterTime, formatMessageTime } from "./timeLabels";
import type { MessageGroupData } from "./types";
import "./messageRows.css";

export type MessageGroupProps = { group: MessageGroupData };

// Authors whose platform ban is not known yet, asked for in one batch per render pass.
const banQueue = new Set<string>();
function askBanStatus(userId: string): void {
  if (!userId || banQueue.has(userId)) return;
  banQueue.add(userId);
  if (banQueue.size === 1) {
    setTimeout(() => {
      const ids = [...banQueue];
      banQueue.clear();
      void requestBanStatus(ids);
    }, 0);
  }
}

const whenOf = (m: Message) => m.createdAt ?? m.timestamp ?? "";

function SystemText({ segments }: { segments: SystemSegment[] }) {
  return (
    <>
      {segments.map((s, i) =>
        s.style === "bold" ? <strong key={i}>{s.text}</strong> : s.style === "struck" ? <s key={i}>{s.text}</s> : <span key={i}>{s.text}</span>,
      )}
    </>
  );
}

const SYSTEM_ICONS: Record<number, Icon> = { 1: PlusIcon, 2: MinusIcon, 3: PhoneIcon, 4: PencilIcon, 5: ImageIcon, 6: PinIcon, 7: ArrowRightIcon, 100: GameIcon };

function SystemRow({ message: m, ctx }: { message: Message; ctx: ListContextValue }) {
  // Texts come from the locale; a switch redraws the line.
  useLocale();
  const when = whenOf(m);
  const Glyph = SYSTEM_ICONS[messageKind(m)] ?? DotIcon;
  return (
    <div className="message-row system-row" data-message-id={m.id} ref={(el) => ctx.registerRow(m.id, el)} onContextMenu={(e) => openMessageMenu(e, m, ctx)}>
      <span className="system-row-icon" aria-hidden="true">
        <Glyph />
      </span>
      <span className="system-row-text">
        <SystemText segments={systemLine(m)} />
      </span>
      <time className="system-row-time" dateTime={when} title={formatFullTimestamp(when)}>
        {formatMessageTime(when)}
      </time>
    </div>
  );
}

type RowProps = {
  message: Message;
  group: MessageGroupData;
  first: boolean;
  ctx: ListContextValue;
  standing: AuthorStanding;
  selecting: boolean;
  platformBanned: boolean;
  relation: AuthorRelation;
};

function MessageRow({ message: m, group, first, ctx, standing, selecting, platformBanned, relation }: RowProps) {
  const selected = useIsSelected(m.id);
  const isOwn = !!ctx.currentUserId && m.senderId === ctx.currentUserId;
  const [, setShown] = useState(0);
  const [viewing, setViewing] = useState<{ src: string; alt: string } | null>(null);
  const openProfile = useCallback((e: MouseEvent<HTMLElement>) => ctx.openProfileCard(group.senderId, e.currentTarget), [ctx, group.senderId]);
  const onUserMention = useCallback(
    (name: string, e: MouseEvent) => {
      const hit = m.mentions?.find((x) => x.id === name || x.username === name || x.name === name);
      if (hit) ctx.openProfileCard(hit.id, e.currentTarget as Element);
    },
    [ctx, m.mentions],
  );
  // The handler asks first, and offers deleting the message when the file is all it holds.
  const onRemoveAttachment = useCallback(
    (index: number) => {
      const attachment = m.attachments?.[index];
      if (attachment?.url) void ctx.handlers.handleRemoveAttachment(m.id, attachment);
    },
    [m, ctx],
  );

  const askFriends = m.spamFlagged === true && !isOwn;
  useEffect(() => {
    if (askFriends) messageHooks.needFriends();
  }, [askFriends]);
  const reason = isRevealed(m.id)
    ? null
    : hiddenReason({ isOwn, platformBanned, serverBanned: !!m.senderIsServerBanned, blocked: relation.blocked, spamFlagged: !!m.spamFlagged, isFriend: relation.friend });
  const forwarded = readForwardedRef(m);
  const failed = m._status === "failed" || (m._status === "sending" && isRetrying(m));
  const sending = m._status === "sending" && !failed;
  const mentioned = !!ctx.currentUserId && !!m.mentions?.some((x) => x?.id === ctx.currentUserId);
  const pinned = usePinnedMark(ctx.conversation.isDM ? null : ctx.conversation.channelId, m);
  const classes = [
    "message-row",
    first ? "message-row-first" : "message-row-follow",
    mentioned && "message-mentioned",
    pinned && "message-pinned",
    selected && "message-selected",
    sending && "message-sending",
    failed && "message-failed-row",
    ctx.highlightedId === m.id && "message-highlighted",
  ]
    .filter(Boolean)
    .join(" ");

  const onClick = (e: MouseEvent<HTMLDivElement>) => {
    if (selecting) {
      e.preventDefault();
      const ids = getBuffer(ctx.conversation.key)?.messages.map((x) => x.id) ?? [];
      selectionClick(m.id, e.shiftKey, ids);
      return;
    }
    // Images open in the viewer rather than a new window.
    const link = (e.target as Element).closest?.("a.attachment-image");
    const img = link?.querySelector("img");
    if (link && img) {
      e.preventDefault();
      setViewing({ src: link.getAttribute("href") || img.src, alt: img.alt });
    }
  };
  const when = whenOf(m);
  return (
    <div
      className={classes}
      data-message-id={m.id}
      data-status={m._status}
      ref={(el) => ctx.registerRow(m.id, el)}
      onContextMenu={(e) => openMessageMenu(e, m, ctx)}
      onClick={onClick}
    >
      {forwarded && <ForwardedReference forwarded={forwarded} />}
      {m.replyToId && <ReplyLine message={m} />}
      <div className="message-row-main">
        <div className="message-row-gutter">
          {first ? (
            <Avatar group={group} onOpen={openProfile} />
          ) : (
            <time className="message-gutter-time" dateTime={when} title={formatFullTimestamp(when)}>
              {formatGutterTime(when)}
            </time>
          )}
        </div>
        <div className="message-row-content">
          {first && <AuthorHeader group={group} first={m} standing={standing} onOpen={openProfile} />}
          {reason ? (
            <HiddenNotice reason={reason} messageId={m.id} onShow={() => setShown((n) => n + 1)} />
          ) : (
            <MessageBody
              message={m}
              onUserMention={onUserMention}
              channelResolver={channelResolver}
              roleResolver={roleResolver}
              onRemoveAttachment={isOwn && !m._optimistic ? onRemoveAttachment : undefined}
            />
          )}
          {sending && <SendingNote />}
          {failed && <FailedLine message={m} />}
          {m.threadInfo?.postId && <ThreadPreview thread={m.threadInfo} conversation={ctx.conversation} />}
          <MessageReactions message={m} />
        </div>
      </div>
      <MessageHoverBar message={m} group={group} />
      {viewing && <ImageViewer src={viewing.src} alt={viewing.alt} onClose={() => setViewing(null)} />}
    </div>
  );
}

function SendingNote() {
  const { t } = useLingui();
  return <div className="message-sending-note">{t`Sending...`}</div>;
}

function MessageGroupView({ group }: MessageGroupProps) {
  const ctx = useListContext();
  const { isDM, serverId, channelId } = ctx.conversation;
  const standing = useAuthorStanding(isDM ? null : serverId, group.senderId);
  const selecting = useSelectionActive(channelId);
  const platformBanned = useIsPlatformBanned(group.senderId);
  const relation = useAuthorRelation(group.senderId);
  const isOwn = !!ctx.currentUserId && group.senderId === ctx.currentUserId;
  useEffect(() => {
    if (!isOwn && group.senderId && !isPlatformBanned(group.senderId)) askBanStatus(group.senderId);
  }, [isOwn, group.senderId]);
  return (
    <div className={`message-group${group.hasLargeGap ? " message-group-gap" : ""}`} data-group-key={group.key}>
      {group.messages.map((m, i) => {
        const kind = rowKind(m);
        if (kind === "system") return <SystemRow key={m.id} message={m} ctx={ctx} />;
        if (kind === "call")
          return (
            <div key={m.id} className="message-row call-row" data-message-id={m.id} ref={(el) => ctx.registerRow(m.id, el)} onContextMenu={(e) => openMessageMenu(e, m, ctx)}>
              <CallMessage message={m} currentUserId={ctx.currentUserId} />
            </div>
          );
        // A row after a system or call line starts its own header.
        const first = i === 0 || rowKind(group.messages[i - 1]) !== "message";
        return <MessageRow key={m.id} message={m} group={group} first={first} ctx={ctx} standing={standing} selecting={selecting} platformBanned={platformBanned} relation={relation} />;
      })}
    </div>
  );
}

export const MessageGroup = memo(MessageGroupView, (a, b) => a.group === b.group || sameGroup(a.group, b.group));
