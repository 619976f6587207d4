// Reporting a person to the platform's safety team: a reason, an optional account of what
// happened (at most 500 characters), and the report sent once.
import { useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { apiFetch } from "../../core/api/apiFetch";
import { ApiError } from "../../core/api/apiError";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { Modal, showErrorToast, showSuccessToast } from "../../ui/dialogs";
import { openModal, type HostedModalProps } from "../../ui/overlays";
import { REPORT_REASONS } from "./reportReasons";
import "./dm.css";

export const REPORT_DESCRIPTION_MAX = 500;


export type ReportTarget = { id: string; name?: string | null };

type Answer = { success?: boolean; message?: string };

async function submitReport(targetUserId: string, category: string, description: string): Promise<Answer> {
  try {
    return (await apiFetch<Answer>(API_ENDPOINTS.PLATFORM_REPORT_USER, { method: "POST", body: { targetUserId, category, description } })) ?? {};
  } catch (e) {
    const body = e instanceof ApiError && e.body && typeof e.body === "object" ? (e.body as Answer) : {};
    return { success: false, message: typeof body.message === "string" ? body.message : undefined };
  }
}

export function ReportUserDialog({ isOpen, onClose, user }: HostedModalProps & { user: ReportTarget }) {
  const { t, i18n } = useLingui();
  const [category, setCategory] = useState<string | null>(null);
  const [description, setDescription] = useState("");
  const [busy, setBusy] = useState(false);
  const submit = async () => {
    if (!category || busy) return;
    setBusy(true);
    const answer = await submitReport(user.id, category, description);
    setBusy(false);
    if (answer.success === true) {
      showSuccessToast(t`Report submitted. Our team will take a look.`);
      onClose();
    } else showErrorToast(answer.message || t`Failed to submit report`);
  };
  return (
    <Modal
      isOpen={isOpen}
      onClose={onClose}
      dismissable={!busy}
      size="sm"
      className="report-user-dialog"
      title={t`Report user`}
      subtitle={user.name || t`User`}
      footer={
        <div className="dm-dialog-actions">
          <button type="button" className="dm-button dm-button--secondary" disabled={busy} onClick={onClose}>
            {t`Cancel`}
          </button>
          <button type="button" className="dm-button dm-button--danger" disabled={!category || busy} onClick={() => void submit()}>
            {busy ? t`Submitting…` : t`Submit report`}
          </button>
        </div>
      }
    >
      <p className="report-user-note">{t`Reports go to the Corvel safety team. They are not shared with the person you are reporting.`}</p>
      <fieldset className="report-user-reasons" disabled={busy}>
        <legend>{t`Reason`}</legend>
        {REPORT_REASONS.map(([id, label]) => (
          <label key={id} className="report-user-reason">
            <input type="radio" name="report-reason" value={id} checked={category === id} onChange={() => setCategory(id)} />
            <span>{i18n._(label)}</span>
          </label>
        ))}
      </fieldset>
      <label className="report-user-field">
        <span className="report-user-field-label">{t`What happened`}</span>
        <textarea
          value={description}
          maxLength={REPORT_DESCRIPTION_MAX}
          disabled={busy}
          placeholder={t`Anything that helps us understand — links, times, context.`}
          onChange={(e) => setDescription(e.target.value.slice(0, REPORT_DESCRIPTION_MAX))}
        />
      </label>
      <div className="report-user-hint">
        <span>{t`Optional, but it helps.`}</span>
        <span className="report-user-count">
          {description.length}/{REPORT_DESCRIPTION_MAX}
        </span>
      </div>
    </Modal>
  );
}

export function openReportUserDialog(user: ReportTarget): void {
  openModal(ReportUserDialog, { user });
}
