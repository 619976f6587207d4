// A conversation's list over its composer, wired through the view's handlers. The server
// channel and direct-message routes show it until their own views exist.
import { useCallback, useMemo, useRef, useState } from "react";
import { ChatInput } from "../composer/ChatInput";
import { DropOverlay } from "../composer/DropOverlay";
import { useDropZone } from "../composer/useDropZone";
import { ChannelBanners } from "../list/ListBanners";
import { VirtualMessageList, type ListBannerState } from "../list/VirtualMessageList";
import type { ConversationRef } from "../list/listContext";
import { useMessageHandlers } from "../list/useMessageHandlers";
import { sendMessage } from "../send/messageSend";
import { setReplyingTo } from "../store/messageActions";
import { useReplyState } from "../store/views";
import type { Message } from "../store/types";
import "./pane.css";

export type ConversationPaneProps = { conversation: ConversationRef };

// The direct view brings its own bars.
const channelBanners = (state: ListBannerState) => <ChannelBanners state={state} />;

export function ConversationPane({ conversation }: ConversationPaneProps) {
  const [editing, setEditing] = useState<Message | null>(null);
  const paneRef = useRef<HTMLDivElement>(null);
  const drop = useDropZone(paneRef);
  const { replyingTo } = useReplyState();
  const onEdit = useCallback((m: Message) => setEditing(m), []);
  const handlers = useMessageHandlers({ conversation, onEdit });
  const c = conversation;
  const channel = useMemo(
    () => (c.isDM || !c.channelId ? null : { id: c.channelId, name: c.channelName, type: c.channelType, serverId: c.serverId }),
    [c.isDM, c.channelId, c.channelName, c.channelType, c.serverId],
  );
  const onSend = useCallback(
    (text: string, replyToId: string | null, _files: File[], stickerIds: string[], silent: boolean, externalStickers: { id: string; name: string; url: string }[]) =>
      sendMessage({
        content: text,
        channelId: c.channelId,
        serverId: c.serverId,
        isDirect: c.isDM,
        receiverId: c.peerId,
        replyToId,
        stickerIds,
        externalStickers,
        suppressNotifications: silent,
      }),
    [c.channelId, c.serverId, c.isDM, c.peerId],
  );
  return (
    <div ref={paneRef} className="conversation-pane" data-conversation={c.key}>
      {drop.isDraggingOver && <DropOverlay />}
      <VirtualMessageList key={c.key} conversation={c} handlers={handlers} banners={c.isDM ? undefined : channelBanners} />
      <ChatInput
        key={`composer-${c.key}`}
        onSendMessage={onSend}
        onEditMessage={handlers.handleEditMessage}
        onFileChange={handlers.handleSendMessageWithAttachment}
        replyingTo={replyingTo}
        setReplyingTo={setReplyingTo}
        editingMessage={editing}
        setEditingMessage={setEditing}
        droppedFiles={drop.droppedFiles}
        setDroppedFiles={drop.setDroppedFiles}
        isDraggingOver={drop.isDraggingOver}
        threadPostId={c.threadPostId ?? null}
        currentChannel={channel}
        peerId={c.peerId}
        draftKey={c.key}
      />
    </div>
  );
}
