// The line above a reply: the parent's author and text, clickable to jump to it.
import { memo, useEffect } from "react";
import { useLingui } from "@lingui/react/macro";
import { channelResolver, roleResolver } from "../../servers";
import { MarkdownRenderer } from "../markup";
import { findLoadedMessage } from "../store/messageActions";
import { useMessageState } from "../store/messageState";
import { fetchReplyMessage } from "../store/messageReply";
import type { Message } from "../store/types";
import { useAuthorStanding } from "./authorRole";
import { useListContext } from "./listContext";
import { replyPreviewText, resolveReplyParent } from "./replyLine";

function ReplyLineView({ message }: { message: Message }) {
  const { t } = useLingui();
  const ctx = useListContext();
  const { key, isDM, serverId } = ctx.conversation;
  const id = message.replyToId ?? "";
  const gone = useMessageState((s) => s.goneReplyParents.includes(id));
  const cached = useMessageState((s) => s.replyMessages[id] ?? null);
  const loaded = useMessageState(() => (id ? (findLoadedMessage(id, key)?.message ?? null) : null));
  const parent = resolveReplyParent(message, { isGone: () => gone, inLists: () => loaded, inCache: () => cached });
  const wantFetch = !!parent?.fetch;
  useEffect(() => {
    if (wantFetch && id) void fetchReplyMessage(id, key, isDM);
  }, [wantFetch, id, key, isDM]);
  const shown = parent?.state === "shown" ? parent.parent : null;
  const standing = useAuthorStanding(isDM ? null : serverId, shown?.senderId ?? "");
  if (!parent) return null;
  if (!shown) {
    return (
      <div className="reply-line reply-line-muted" data-reply-to={id}>
        <span className="reply-line-spine" aria-hidden="true" />
        <span className="reply-line-text">{parent.state === "deleted" ? t`Original message was deleted` : t`Loading…`}</span>
      </div>
    );
  }
  const author = shown.senderId && shown.senderId === ctx.currentUserId ? t`You` : shown.senderName || t`Unknown User`;
  const text = replyPreviewText(shown);
  const hasText = !!shown.content?.trim();
  return (
    <button type="button" className="reply-line" data-reply-to={id} onClick={() => ctx.handlers.scrollToMessage(id)}>
      <span className="reply-line-spine" aria-hidden="true" />
      <span className="reply-line-author" style={standing.color ? { color: standing.color } : undefined}>
        {author}
      </span>
      {hasText ? (
        <MarkdownRenderer className="reply-line-text" content={text} surface="compact" mentions={shown.mentions} channelResolver={channelResolver} roleResolver={roleResolver} />
      ) : (
        <span className="reply-line-text reply-line-description">{text}</span>
      )}
    </button>
  );
}

export const ReplyLine = memo(ReplyLineView, (a, b) => a.message.replyToId === b.message.replyToId && a.message.replySnapshot === b.message.replySnapshot);
