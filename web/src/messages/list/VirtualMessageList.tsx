// One conversation's window of messages, every item mounted.
import { useCallback, useEffect, useMemo, useRef } from "react";
import { useAuthState } from "../../core/session/authState";
import { fetchInitialMessages } from "../store/messageFetch";
import { useMessages } from "../store/views";
import type { Message } from "../store/types";
import { MessageGroup } from "./MessageGroup";
import { ListContext, type ConversationRef, type ListContextValue, type MessageHandlers } from "./listContext";
import type { MessageGroupData } from "./types";
import { useProfileCard } from "./useProfileCard";

export type VirtualMessageListProps = {
  conversation: ConversationRef;
  handlers: MessageHandlers;
};

const groupOf = (m: Message): MessageGroupData => ({
  key: `group-${m.id}`,
  senderId: m.senderId ?? "",
  senderName: m.senderName ?? "",
  senderUsername: m.senderUsername ?? null,
  senderAvatar: m.senderAvatar ?? null,
  senderIsBot: !!m.senderIsBot,
  senderServerTag: m.senderServerTag ?? null,
  senderServerTagColor: m.senderServerTagColor ?? null,
  senderServerTagEmoji: m.senderServerTagEmoji ?? null,
  senderPrimaryTag: m.senderPrimaryTag,
  senderAvatarDecoration: m.senderAvatarDecoration ?? null,
  senderAvatarDecorationUrl: m.senderAvatarDecorationUrl ?? null,
  hasLargeGap: false,
  messages: [m],
});

export function VirtualMessageList({ conversation, handlers }: VirtualMessageListProps) {
  const messages = useMessages(conversation.key);
  const currentUserId = useAuthState((s) => s.user?.id ?? null);
  const { openProfileCard } = useProfileCard(conversation.serverId);
  const rows = useRef(new Map<string, HTMLElement>());
  const registerRow = useCallback((id: string, el: HTMLElement | null) => {
    if (el) rows.current.set(id, el);
    else rows.current.delete(id);
  }, []);
  useEffect(() => {
    void fetchInitialMessages(conversation.key, conversation.isDM);
  }, [conversation.key, conversation.isDM]);
  const ctx = useMemo<ListContextValue>(
    () => ({ conversation, currentUserId, handlers, highlightedId: null, openProfileCard, registerRow }),
    [conversation, currentUserId, handlers, openProfileCard, registerRow],
  );
  return (
    <ListContext.Provider value={ctx}>
      <div className="message-list-scroller" data-conversation={conversation.key}>
        {messages.map((m) => (
          <MessageGroup key={m.id} group={groupOf(m)} />
        ))}
      </div>
    </ListContext.Provider>
  );
}
