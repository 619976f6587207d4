// A channel's name, slow mode, age restriction and terms, saved through the channel actions.
import { useState } from "react";
import { useLingui } from "@lingui/react/macro";
import type { MessageDescriptor } from "@lingui/core";
import { Modal, ToggleSwitch } from "../../ui/dialogs";
import type { HostedModalProps } from "../../ui/overlays";
import { updateChannel } from "../channelActions";
import type { Channel } from "../types";
import { slowModeOf } from "./channelViewState";
import { otherSlowmode, SLOWMODE_CHOICES } from "./channelTexts";
import "./channelDialogs.css";

export const TERMS_TEXT_MAX = 4000;


export type EditChannelModalProps = { serverId: string; channel: Channel };

/** What a save sends: the terms text only goes out while terms are required. */
export function channelEdits(form: { name: string; slowModeSeconds: number; isNsfw: boolean; termsRequired: boolean; termsText: string }) {
  return {
    name: form.name.trim(),
    slowModeSeconds: form.slowModeSeconds,
    isNsfw: form.isNsfw,
    termsText: form.termsRequired ? form.termsText : "",
    termsRequired: form.termsRequired,
  };
}

export function EditChannelModal({ isOpen, onClose, channel }: EditChannelModalProps & HostedModalProps) {
  const { t, i18n } = useLingui();
  const [name, setName] = useState(channel.name ?? "");
  const current = slowModeOf(channel);
  const [slow, setSlow] = useState(current);
  const [nsfw, setNsfw] = useState(channel.isNsfw === true);
  const [termsRequired, setTermsRequired] = useState(channel.termsRequired === true);
  const [termsText, setTermsText] = useState(typeof channel.termsText === "string" ? channel.termsText : "");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // A value set elsewhere that the list does not offer still shows as chosen.
  const choices = SLOWMODE_CHOICES.some(([s]) => s === current) ? SLOWMODE_CHOICES : [...SLOWMODE_CHOICES, [current, otherSlowmode(current)] as [number, MessageDescriptor]];

  const save = async () => {
    if (busy) return;
    if (!name.trim()) return setError(t`Channel name is required`);
    setBusy(true);
    setError(null);
    try {
      const result = await updateChannel(channel.id, channelEdits({ name, slowModeSeconds: slow, isNsfw: nsfw, termsRequired, termsText }));
      if (result.success) return onClose();
      setError(result.error || t`Failed to update channel`);
    } catch (e) {
      setError((e instanceof Error && e.message) || t`An unexpected error occurred`);
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal
      isOpen={isOpen}
      onClose={onClose}
      dismissable={!busy}
      title={t`Edit Channel`}
      subtitle={`#${channel.name ?? ""}`}
      size="sm"
      footer={
        <>
          <button type="button" className="button" disabled={busy} onClick={onClose}>
            {t`Cancel`}
          </button>
          <button type="button" className="button button-primary" disabled={busy} onClick={() => void save()}>
            {t`Save`}
          </button>
        </>
      }
    >
      <div className="channel-form">
        <label className="prompt-label" htmlFor="edit-channel-name">
          {t`Channel Name`}
        </label>
        <input id="edit-channel-name" className="prompt-input" value={name} autoFocus onChange={(e) => setName(e.target.value)} aria-invalid={error === t`Channel name is required`} />
        <label className="prompt-label" htmlFor="edit-channel-slowmode">
          {t`Slowmode`}
        </label>
        <select id="edit-channel-slowmode" className="prompt-input" value={slow} onChange={(e) => setSlow(Number(e.target.value))}>
          {choices.map(([seconds, label]) => (
            <option key={seconds} value={seconds}>
              {i18n._(label)}
            </option>
          ))}
        </select>
        <div className="channel-form-switch">
          <span>{t`Age-restricted (NSFW)`}</span>
          <ToggleSwitch checked={nsfw} onChange={setNsfw} label={t`Age-restricted (NSFW)`} />
        </div>
        <div className="channel-form-switch">
          <span>{t`Require terms acceptance`}</span>
          <ToggleSwitch checked={termsRequired} onChange={setTermsRequired} label={t`Require terms acceptance`} />
        </div>
        {termsRequired && (
          <>
            <label className="prompt-label" htmlFor="edit-channel-terms">
              {t`Terms Text`}
            </label>
            <textarea id="edit-channel-terms" className="prompt-input channel-form-terms" value={termsText} maxLength={TERMS_TEXT_MAX} onChange={(e) => setTermsText(e.target.value)} />
          </>
        )}
        {error && (
          <div className="channel-form-error" role="alert">
            {error}
          </div>
        )}
      </div>
    </Modal>
  );
}
