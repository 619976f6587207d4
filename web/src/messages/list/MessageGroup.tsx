// One group of consecutive messages by one author.
import { memo } from "react";
import { MessageBody } from "../body";
import { MessageHoverBar, openMessageMenu } from "./MessageActions";
import { MessageReactions } from "./MessageReactions";
import { useListContext } from "./listContext";
import type { MessageGroupData } from "./types";

export type MessageGroupProps = { group: MessageGroupData };

export const MessageGroup = memo(function MessageGroup({ group }: MessageGroupProps) {
  const ctx = useListContext();
  return (
    <div className="message-group" data-group-key={group.key}>
      <div className="message-group-author">{group.senderName}</div>
      {group.messages.map((m) => (
        <div
          key={m.id}
          className="message-row"
          data-message-id={m.id}
          ref={(el) => ctx.registerRow(m.id, el)}
          onContextMenu={(e) => openMessageMenu(e, m, ctx)}
        >
          <MessageBody message={m} />
          <MessageReactions message={m} />
          <MessageHoverBar message={m} group={group} />
        </div>
      ))}
    </div>
  );
});
