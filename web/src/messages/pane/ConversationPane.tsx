// A conversation's list over its composer, wired through the view's handlers. The server
// channel route shows it as it is; the direct-message page adds its bars and notices.
import { useCallback, useMemo, useRef, useState, type ReactNode } from "react";
import { ChatInput } from "../composer/ChatInput";
import { DropOverlay } from "../composer/DropOverlay";
import { useDropZone } from "../composer/useDropZone";
import { ChannelBanners } from "../list/ListBanners";
import { VirtualMessageList, type ListBannerState } from "../list/VirtualMessageList";
import type { ConversationRef, MessageHandlers } from "../list/listContext";
import { useMessageHandlers } from "../list/useMessageHandlers";
import { sendMessage, type SendParams, type SendResult } from "../send/messageSend";
import { setReplyingTo } from "../store/messageActions";
import { useReplyState } from "../store/views";
import type { Message } from "../store/types";
import "./pane.css";

export type ConversationPaneProps = {
  conversation: ConversationRef;
  /** Bars over the list; the channel's by default. */
  banners?: (state: ListBannerState) => ReactNode;
  /** The top of a fully loaded history. */
  start?: ReactNode;
  /** Drawn between the list and the composer. */
  aboveComposer?: ReactNode;
  /** A notice that takes the composer's place. */
  notice?: ReactNode;
  /** Replaces some of the default handlers (a view's own failure texts). */
  handlerOverrides?: Partial<MessageHandlers>;
  /** Sends a composed message (and one with files); by default straight through the send module. */
  send?: (params: SendParams, attachmentUrls?: readonly string[]) => Promise<SendResult>;
  /** Seconds of slow mode left; the composer holds while positive. */
  slowmodeRemaining?: number;
  openProfileCard?: (userId: string, anchor?: Element | null) => void;
  onLinkedJump?: (messageId: string, found: boolean) => void;
  /** The editing state, when the view around keeps it (it ends on a peer change). */
  editing?: [Message | null, (m: Message | null) => void];
};

// The direct view brings its own bars.
const channelBanners = (state: ListBannerState) => <ChannelBanners state={state} />;

export function ConversationPane({ conversation, banners, start, aboveComposer, notice, handlerOverrides, send = sendMessage, slowmodeRemaining, openProfileCard, onLinkedJump, editing: outerEditing }: ConversationPaneProps) {
  const ownEditing = useState<Message | null>(null);
  const [editing, setEditing] = outerEditing ?? ownEditing;
  const paneRef = useRef<HTMLDivElement>(null);
  const drop = useDropZone(paneRef);
  const { replyingTo } = useReplyState();
  const onEdit = useCallback((m: Message) => setEditing(m), []);
  const defaultHandlers = useMessageHandlers({ conversation, onEdit, send });
  const handlers = useMemo(() => (handlerOverrides ? { ...defaultHandlers, ...handlerOverrides } : defaultHandlers), [defaultHandlers, handlerOverrides]);
  const c = conversation;
  const channel = useMemo(
    () => (c.isDM || !c.channelId ? null : { id: c.channelId, name: c.channelName, type: c.channelType, serverId: c.serverId }),
    [c.isDM, c.channelId, c.channelName, c.channelType, c.serverId],
  );
  const onSend = useCallback(
    (text: string, replyToId: string | null, _files: File[], stickerIds: string[], silent: boolean, externalStickers: { id: string; name: string; url: string }[]) =>
      send({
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
    [c.channelId, c.serverId, c.isDM, c.peerId, send],
  );
  return (
    <div ref={paneRef} className="conversation-pane" data-conversation={c.key}>
      {drop.isDraggingOver && <DropOverlay />}
      <VirtualMessageList
        key={c.key}
        conversation={c}
        handlers={handlers}
        banners={banners ?? (c.isDM ? undefined : channelBanners)}
        start={start}
        openProfileCard={openProfileCard}
        onLinkedJump={onLinkedJump}
      />
      {aboveComposer}
      {notice ?? (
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
          slowmodeRemaining={slowmodeRemaining}
        />
      )}
    </div>
  );
}
