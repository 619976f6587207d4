// "Set a status": one of the four statuses, a custom text with its emoji, and a preview.
import { useRef, useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { apiErrorMessage } from "../../core/api/apiError";
import { Modal, showErrorToast, showSuccessToast } from "../../ui/dialogs";
import { EmojiInk, EmojiText } from "../../ui/emoji";
import type { HostedModalProps } from "../../ui/overlays";
import { UserAvatar } from "../UserAvatar";
import { CHOOSABLE, MAX_STATUS_TEXT, ownStatus, saveOwnStatus, type Choosable } from "./ownStatus";

const FEW_LEFT = 20;

export function SetStatusDialog({ isOpen, onClose, userId, name, avatarUrl }: HostedModalProps & { userId: string; name: string; avatarUrl: string | null }) {
  const { t } = useLingui();
  const start = ownStatus(userId);
  const [type, setType] = useState<Choosable>(start.statusType as Choosable);
  const [text, setText] = useState(start.statusText);
  const [emoji, setEmoji] = useState(start.statusEmoji);
  const emojiField = useRef<HTMLInputElement>(null);
  const [saving, setSaving] = useState(false);
  const labels: Record<Choosable, string> = { online: t`Online`, idle: t`Idle`, dnd: t`Do Not Disturb`, invisible: t`Invisible` };
  const left = MAX_STATUS_TEXT - text.length;
  const plain = type === "online" && !text && !emoji;

  const save = async (next = { statusType: type, statusText: text.trim(), statusEmoji: emoji.trim() }) => {
    setSaving(true);
    try {
      await saveOwnStatus(userId, next);
      showSuccessToast(t`Status updated`);
      onClose();
    } catch (e) {
      showErrorToast(apiErrorMessage(e, t`Failed to update status`));
      setSaving(false);
    }
  };

  return (
    <Modal
      isOpen={isOpen}
      onClose={onClose}
      title={t`Set a status`}
      size="sm"
      footer={
        <>
          <button
            type="button"
            className="button"
            disabled={plain || saving}
            onClick={() => {
              setType("online");
              setText("");
              setEmoji("");
              void save({ statusType: "online", statusText: "", statusEmoji: "" });
            }}
          >
            {t`Clear`}
          </button>
          <button type="button" className="button" onClick={onClose}>
            {t`Cancel`}
          </button>
          <button type="button" className="button button-primary" disabled={saving} onClick={() => void save()}>
            {saving ? t`Saving…` : t`Save`}
          </button>
        </>
      }
    >
      <div className="set-status">
        <div className="set-status-preview">
          <UserAvatar user={{ id: userId, avatarUrl: avatarUrl ?? undefined } as never} size="md" />
          <div>
            <div className="set-status-name">{name}</div>
            <div className="set-status-line">
              <EmojiText text={[emoji, text].filter(Boolean).join(" ") || labels[type]} />
            </div>
          </div>
        </div>
        <div className="set-status-types" role="radiogroup">
          {CHOOSABLE.map((s) => (
            <label key={s} className="set-status-type">
              <input type="radio" name="own-status" checked={type === s} onChange={() => setType(s)} />
              <span className={`status-menu-dot status-dot-${s}`} aria-hidden="true" />
              {labels[s]}
            </label>
          ))}
        </div>
        <label className="prompt-label" htmlFor="set-status-text">
          {t`Custom Status`}
        </label>
        <div className="set-status-field">
          <input ref={emojiField} className="set-status-emoji emoji-field" aria-label={t`Emoji`} value={emoji} maxLength={16} onChange={(e) => setEmoji(e.target.value)} />
          <EmojiInk text={emoji} field={emojiField} />
          <input id="set-status-text" className="prompt-input" maxLength={MAX_STATUS_TEXT} value={text} placeholder={t`What's on your mind?`} onChange={(e) => setText(e.target.value)} />
        </div>
        <div className={`set-status-left${left < FEW_LEFT ? " set-status-few" : ""}`}>{left}</div>
      </div>
    </Modal>
  );
}
