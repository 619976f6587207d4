// The one showing of a fresh set of recovery codes. Only "Done" closes it, and only once the
// user says the codes are saved; the codes are then forgotten.
import { useId, useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { Modal, showErrorToast, showSuccessToast } from "../../ui/dialogs";
import { kitClass } from "../../ui/settingsKit";
import { RECOVERY_FILE_NAME, recoveryFileText } from "./securityRules";

// The desktop window saves the page's own blob links into the download folder; a revoked
// address would leave it nothing to read, so it is dropped a while later.
const REVOKE_AFTER_MS = 60_000;

function download(codes: readonly string[]) {
  const url = URL.createObjectURL(new Blob([recoveryFileText(codes, new Date())], { type: "text/plain" }));
  const a = document.createElement("a");
  a.href = url;
  a.download = RECOVERY_FILE_NAME;
  a.rel = "noopener";
  a.style.display = "none";
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), REVOKE_AFTER_MS);
}

export function RecoveryCodesDialog({ codes, onDone }: { codes: readonly string[]; onDone: () => void }) {
  const { t } = useLingui();
  const [saved, setSaved] = useState(false);
  const boxId = useId();

  const copy = () => {
    const write = navigator.clipboard?.writeText(codes.join("\n")) ?? Promise.reject(new Error("no clipboard"));
    write.then(
      () => showSuccessToast(t`Recovery codes copied to clipboard`),
      () => showErrorToast(t`Couldn't copy — select and copy them manually`),
    );
  };

  return (
    <Modal
      isOpen
      onClose={() => undefined}
      dismissable={false}
      title={t`Save your recovery codes`}
      subtitle={t`Shown only once`}
      size="sm"
      className="security-codes-dialog"
      footer={
        <button type="button" className={kitClass.primaryButton} disabled={!saved} onClick={onDone}>
          {t`Done`}
        </button>
      }
    >
      <p>{t`Each code works once. Store them somewhere safe — if you lose your authenticator, these are the only way back into your account.`}</p>
      <ul className="security-codes" data-testid="recovery-codes">
        {codes.map((c) => (
          <li key={c}>
            <code>{c}</code>
          </li>
        ))}
      </ul>
      <div className="security-actions">
        <button type="button" className={kitClass.button} onClick={copy}>
          {t`Copy all`}
        </button>
        <button type="button" className={kitClass.button} onClick={() => download(codes)}>
          {t`Download .txt`}
        </button>
      </div>
      <label className="security-check" htmlFor={boxId}>
        <input id={boxId} type="checkbox" checked={saved} onChange={(e) => setSaved(e.target.checked)} />
        {t`I've saved these codes somewhere safe.`}
      </label>
    </Modal>
  );
}
