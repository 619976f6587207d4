// Starting a thread from a message of a server text channel: a name of at most 100
// characters (the field takes a little more so an overflow shows), then a forum post made
// from the message, which the list links at once.
import { useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { navigateTo } from "../../servers";
import { Modal } from "../../ui/dialogs";
import type { HostedModalProps } from "../../ui/overlays";
import { updateRealtimeMessage } from "../store/messageActions";
import type { Message } from "../store/types";
import { messageActionSlots } from "./actionSlots";
import "./messageActions.css";

export const THREAD_NAME_MAX = 100;
export const THREAD_NAME_FIELD_MAX = 120;
const COUNT_FROM = 20;

export type CreateThreadModalProps = { message: Message; serverId: string | null; channelId: string | null; conversationKey: string };

export function CreateThreadModal({ isOpen, onClose, message, serverId, channelId, conversationKey }: CreateThreadModalProps & HostedModalProps) {
  const { t } = useLingui();
  const [name, setName] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const title = name.trim();
  const left = THREAD_NAME_MAX - title.length;
  const create = async () => {
    if (!title || left < 0 || busy) return;
    const make = messageActionSlots.createThreadPost;
    if (!serverId || !channelId || !make) return setError(t`Couldn't start a thread here.`);
    setBusy(true);
    setError(null);
    try {
      const { postId } = await make({ serverId, channelId, messageId: message.id, title });
      updateRealtimeMessage(conversationKey, message.id, { threadInfo: { postId, title, replyCount: 0 } });
      onClose();
      navigateTo(`/servers/${encodeURIComponent(serverId)}/channels/${encodeURIComponent(channelId)}/threads/${encodeURIComponent(postId)}`);
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : t`Could not create the thread. Please try again.`);
    } finally {
      setBusy(false);
    }
  };
  return (
    <Modal
      isOpen={isOpen}
      onClose={onClose}
      title={t`Create Thread`}
      size="sm"
      footer={
        <button type="button" className="thread-modal-create" disabled={!title || left < 0 || busy} onClick={() => void create()}>
          {t`Create Thread`}
        </button>
      }
    >
      <input
        className="thread-modal-name"
        value={name}
        maxLength={THREAD_NAME_FIELD_MAX}
        placeholder={t`New thread`}
        aria-label={t`New thread`}
        autoFocus
        onChange={(e) => setName(e.target.value)}
        onKeyDown={(e) => e.key === "Enter" && void create()}
      />
      {left <= COUNT_FROM && <span className={`thread-modal-count${left < 0 ? " thread-modal-count-over" : ""}`}>{left}</span>}
      <div className="thread-modal-source">
        <div className="thread-modal-source-label">{t`From this message`}</div>
        <div className="thread-modal-source-text">{message.content}</div>
      </div>
      {error && (
        <div className="thread-modal-error" role="alert">
          {error}
        </div>
      )}
    </Modal>
  );
}
