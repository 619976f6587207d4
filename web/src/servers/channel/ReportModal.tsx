// Reporting a member or a message to the server's moderators.
import { useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { apiFetch } from "../../core/api/apiFetch";
import { apiErrorMessage } from "../../core/api/apiError";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { Modal, showToast } from "../../ui/dialogs";
import type { HostedModalProps } from "../../ui/overlays";
import { CHANNEL_REPORT_REASONS } from "./channelTexts";
import "./channelDialogs.css";

export const REPORT_DESCRIPTION_MAX = 1000;


export type ReportTarget = { kind: "user"; userId: string } | { kind: "message"; messageId: string; channelId: string };
export type ReportModalProps = { serverId: string; target: ReportTarget };

/** The request a report makes. */
export function reportRequest(serverId: string, target: ReportTarget, reason: string, description: string): { url: string; body: Record<string, string> } {
  const text = description.trim();
  return target.kind === "user"
    ? { url: API_ENDPOINTS.REPORTS_USER(serverId), body: { reason, description: text, target_user_id: target.userId } }
    : { url: API_ENDPOINTS.REPORTS_MESSAGE(serverId), body: { reason, description: text, message_id: target.messageId, channel_id: target.channelId } };
}

export function ReportModal({ isOpen, onClose, serverId, target }: ReportModalProps & HostedModalProps) {
  const { t, i18n } = useLingui();
  const [reason, setReason] = useState<string | null>(null);
  const [description, setDescription] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const submit = async () => {
    if (busy) return;
    if (!reason) return setError(t`Please select a reason`);
    if (description.length > REPORT_DESCRIPTION_MAX) return setError(t`Description must be 1000 characters or less`);
    setBusy(true);
    setError(null);
    const { url, body } = reportRequest(serverId, target, reason, description);
    try {
      await apiFetch(url, { method: "POST", body });
      showToast(t`Report submitted. Thank you for helping keep the community safe.`);
      onClose();
    } catch (e) {
      setError(apiErrorMessage(e, t`Failed to submit report. Please try again.`));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal
      isOpen={isOpen}
      onClose={onClose}
      dismissable={!busy}
      title={target.kind === "user" ? t`Report user` : t`Report message`}
      size="sm"
      footer={
        <>
          <button type="button" className="button" disabled={busy} onClick={onClose}>
            {t`Cancel`}
          </button>
          <button type="button" className="button button-danger" disabled={busy} onClick={() => void submit()}>
            {busy ? t`Submitting…` : t`Submit report`}
          </button>
        </>
      }
    >
      <div className="channel-form report-form">
        <p className="dialog-text">{t`Reports go to the moderators of this server. They are not shared with the person you are reporting.`}</p>
        <div className="report-reasons" role="radiogroup" aria-label={t`Reason`}>
          {CHANNEL_REPORT_REASONS.map(([value, label]) => (
            <label key={value} className={`report-reason${reason === value ? " report-reason-chosen" : ""}`}>
              <input type="radio" name="report-reason" value={value} checked={reason === value} onChange={() => setReason(value)} />
              {i18n._(label)}
            </label>
          ))}
        </div>
        <label className="prompt-label" htmlFor="report-description">
          {t`What happened`}
        </label>
        <textarea
          id="report-description"
          className="prompt-input report-description"
          value={description}
          placeholder={t`Anything that helps us understand — links, times, context.`}
          aria-invalid={description.length > REPORT_DESCRIPTION_MAX}
          onChange={(e) => setDescription(e.target.value)}
        />
        <div className="report-hint">{t`Optional, but it helps.`}</div>
        <div className="report-warning">{t`False reports can result in action against your own account.`}</div>
        {error && (
          <div className="channel-form-error" role="alert">
            {error}
          </div>
        )}
      </div>
    </Modal>
  );
}
