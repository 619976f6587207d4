// The message box under a conversation.
import { useState, type KeyboardEvent } from "react";
import type { UploadOptions } from "../send/uploadService";
import type { Message } from "../store/types";

export type ChatInputProps = {
  onSendMessage: (
    text: string,
    replyToId: string | null,
    files: File[],
    stickerIds: string[],
    silent: boolean,
    externalStickers: { id: string; name: string; url: string }[],
  ) => Promise<unknown> | void;
  onEditMessage: (messageId: string, text: string, keptUrls?: readonly string[] | null) => Promise<unknown> | void;
  onFileChange: (files: File[], text: string, replyToId: string | null, options: UploadOptions) => Promise<unknown> | void;
  replyingTo: Message | null;
  setReplyingTo: (message: Message | null) => void;
  editingMessage: Message | null;
  setEditingMessage: (message: Message | null) => void;
  droppedFiles: File[];
  setDroppedFiles: (files: File[]) => void;
  placeholder?: string;
  /** The server channel, or null in a direct conversation. */
  currentChannel: { id: string; name?: string | null; type?: string | null; serverId?: string | null } | null;
  /** The peer in a direct conversation. */
  peerId?: string | null;
  draftKey?: string;
  onTypingStart?: () => void;
  onTypingStop?: () => void;
  slowmodeRemaining?: number;
};

export function ChatInput({ onSendMessage, replyingTo, placeholder, currentChannel }: ChatInputProps) {
  const [text, setText] = useState("");
  const label = placeholder ?? (currentChannel?.name ? `Message #${currentChannel.name}` : "Message");
  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key !== "Enter" || e.shiftKey || e.repeat || e.nativeEvent.isComposing) return;
    e.preventDefault();
    if (!text.trim()) return;
    const sent = text;
    setText("");
    void onSendMessage(sent, replyingTo?.id ?? null, [], [], false, []);
  };
  return (
    <div className="chat-input">
      <textarea aria-label={label} placeholder={label} value={text} onChange={(e) => setText(e.target.value)} onKeyDown={onKeyDown} />
    </div>
  );
}
