// "Time out member": a length (10 minutes unless changed) and an optional reason.
import { useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { apiErrorMessage } from "../../core/api/apiError";
import { Modal, showErrorToast, showSuccessToast } from "../../ui/dialogs";
import type { HostedModalProps } from "../../ui/overlays";
import { timeOutMember } from "./profileRequests";

export const TIMEOUT_LENGTHS = [60, 300, 600, 3600, 86_400, 604_800] as const;
export const DEFAULT_TIMEOUT_SECONDS = 600;
export const MAX_TIMEOUT_REASON = 512;

export type TimeoutDialogProps = { serverId: string; userId: string; memberName: string; onTimedOut: (until: string | null) => void };

export function TimeoutDialog({ isOpen, onClose, serverId, userId, memberName, onTimedOut }: HostedModalProps & TimeoutDialogProps) {
  const { t } = useLingui();
  const [seconds, setSeconds] = useState<number>(DEFAULT_TIMEOUT_SECONDS);
  const [reason, setReason] = useState("");
  const [busy, setBusy] = useState(false);
  const names: Record<number, string> = { 60: t`60 seconds`, 300: t`5 minutes`, 600: t`10 minutes`, 3600: t`1 hour`, 86400: t`1 day`, 604800: t`1 week` };

  const submit = async () => {
    setBusy(true);
    try {
      const until = await timeOutMember(serverId, userId, seconds, reason.trim());
      onTimedOut(until);
      showSuccessToast(t`${memberName} is timed out`);
      onClose();
    } catch (e) {
      showErrorToast(apiErrorMessage(e, t`Couldn't time this member out. Try again.`));
      setBusy(false);
    }
  };

  return (
    <Modal
      isOpen={isOpen}
      onClose={onClose}
      title={t`Time out member`}
      subtitle={memberName}
      size="sm"
      footer={
        <>
          <button type="button" className="button" onClick={onClose}>{t`Cancel`}</button>
          <button type="button" className="button button-danger" disabled={busy} onClick={() => void submit()}>
            {busy ? t`Timing out…` : t`Time out`}
          </button>
        </>
      }
    >
      <div className="timeout-dialog">
        <p className="dialog-text">{t`Until it ends they can read the server, but can't chat, react, post or join voice. Anyone with Timeout Members can lift it early.`}</p>
        <fieldset className="timeout-lengths">
          <legend>{t`Length`}</legend>
          {TIMEOUT_LENGTHS.map((s) => (
            <label key={s} className="timeout-length">
              <input type="radio" name="timeout-length" value={s} checked={seconds === s} onChange={() => setSeconds(s)} />
              {names[s]}
            </label>
          ))}
        </fieldset>
        <label className="prompt-label" htmlFor="timeout-reason">{t`Reason`}</label>
        <textarea
          id="timeout-reason"
          className="prompt-input"
          maxLength={MAX_TIMEOUT_REASON}
          value={reason}
          placeholder={t`What happened. Moderators see this in the audit log.`}
          onChange={(e) => setReason(e.target.value)}
        />
        <div className="prompt-meta">{t`Optional.`}</div>
      </div>
    </Modal>
  );
}
