// The reactions under a message: each emoji with its count; hovering names who reacted, a
// click toggles the user's own.
import { memo, useEffect, useMemo } from "react";
import { useLingui } from "@lingui/react/macro";
import { isTempId } from "../store/channelBuffer";
import type { Message } from "../store/types";
import { EmojiText } from "../../ui/emoji";
import { CustomEmoji } from "../markup/chips";
import { messageActionSlots } from "./actionSlots";
import { batchUserName, requestReactions, useBatchReactionMap } from "./batchReactions";
import { useListContext } from "./listContext";
import { customEmojiOf, emojiLabel, ownReactionMap, reactionTooltip, reactionViews } from "./reactions";
import { toggleReaction } from "./useMessageOperations";
import "./messageActions.css";

export function ReactionEmoji({ reactionKey }: { reactionKey: string }) {
  const custom = customEmojiOf(reactionKey);
  if (!custom)
    return (
      <span className="reaction-emoji">
        <EmojiText text={reactionKey} />
      </span>
    );
  // Drawn like an emoji in text, so a reaction whose emoji resolves later shows its image.
  return <CustomEmoji id={custom.id} name={custom.name} animated={false} size={16} />;
}

export const MessageReactions = memo(function MessageReactions({ message }: { message: Message }) {
  const { t } = useLingui();
  const ctx = useListContext();
  const own = ownReactionMap(message.reactions);
  const batch = useBatchReactionMap(message.id);
  const needsBatch = own === null && !isTempId(message.id) && !message._optimistic;
  const key = ctx.conversation.key;
  useEffect(() => {
    if (needsBatch) requestReactions(message.id, key);
  }, [needsBatch, message.id, key]);
  const me = ctx.currentUserId;
  const views = useMemo(() => reactionViews(own ?? batch, me), [own, batch, me]);
  if (views.length === 0) return null;
  const labels = { you: t`You`, youMark: t`(You)`, user: t`User` };
  return (
    <div className="message-reactions">
      {views.map((v) => {
        const emoji = emojiLabel(v.key);
        const hint = v.mine ? t`Click to remove your ${emoji} reaction` : t`Click to add ${emoji} reaction`;
        return (
          <button
            key={v.key}
            type="button"
            className={`message-reaction${v.mine ? " message-reaction-mine" : ""}`}
            data-reaction={v.key}
            aria-pressed={v.mine}
            aria-label={hint}
            title={`${reactionTooltip(v, me, labels, batchUserName)}\n${hint}`}
            onClick={() => void toggleReaction(ctx.conversation, message.id, v.key, v.mine)}
          >
            <ReactionEmoji reactionKey={v.key} />
            <span className="message-reaction-count">{v.count}</span>
          </button>
        );
      })}
      {messageActionSlots.openReactionPicker && (
        <button type="button" className="message-reaction message-reaction-add" aria-label={t`Add Reaction`} title={t`Add Reaction`} onClick={() => messageActionSlots.openReactionPicker?.(message.id)}>
          +
        </button>
      )}
    </div>
  );
});
