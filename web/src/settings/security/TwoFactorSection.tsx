// Two-factor sign-in: status, enrolment with a QR code, recovery codes, turning it off.
// The secret, its address and the recovery codes live only in this component's state.
import { useEffect, useState, type KeyboardEvent } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { Plural, Trans, useLingui } from "@lingui/react/macro";
import { createLogger } from "../../core/logger";
import { Modal, showErrorToast, showSuccessToast } from "../../ui/dialogs";
import { SettingsField, SettingsRow, SettingsSection, kitClass } from "../../ui/settingsKit";
import { TOTP_STATUS_KEY, failureText, securityApi, useTotpStatus } from "./securityApi";
import { filterCode } from "../../auth";
import { LOW_RECOVERY_CODES, recoveryCodesOf } from "./securityRules";
import { RecoveryCodesDialog } from "./RecoveryCodesDialog";
import { RefreshIcon } from "../../ui/icons";

const log = createLogger("TwoFactor");

type Status = { enabled: boolean; remaining: number | null };
type Enrolment = { qr: string; secret: string; code: string };

const onEnter = (ready: boolean, run: () => void) => (e: KeyboardEvent) => {
  if (e.key === "Enter" && ready) {
    e.preventDefault();
    run();
  }
};

/** The enrolment's address as the QR picture: 256 pixels, a margin of two modules, black on white. */
async function qrPicture(uri: string): Promise<string> {
  const QRCode = await import("qrcode");
  return QRCode.toDataURL(uri, { width: 256, margin: 2, color: { dark: "#000000", light: "#ffffff" } });
}

export function TwoFactorSection() {
  const { t } = useLingui();
  const qc = useQueryClient();
  const query = useTotpStatus();
  const status: Status = query.data ?? { enabled: false, remaining: null };
  const setStatus = (next: Partial<Status>) => qc.setQueryData<Status>(TOTP_STATUS_KEY, (old) => ({ enabled: false, remaining: null, ...old, ...next }));

  const [busy, setBusy] = useState(false);
  const [enrolment, setEnrolment] = useState<Enrolment | null>(null);
  const [verifying, setVerifying] = useState(false);
  const [codes, setCodes] = useState<string[] | null>(null);
  const [disableOpen, setDisableOpen] = useState(false);
  const [regenOpen, setRegenOpen] = useState(false);

  useEffect(() => {
    if (query.isError) log.error("Failed to load two-factor status:", query.error instanceof Error ? query.error.message : query.error);
  }, [query.isError, query.errorUpdatedAt]);

  const showCodes = (list: string[]) => {
    setCodes(list);
    setStatus({ remaining: list.length });
  };

  const enable = async () => {
    setBusy(true);
    try {
      const answer = await securityApi.enroll();
      const uri = typeof answer?.uri === "string" ? answer.uri : "";
      const secret = typeof answer?.secret === "string" ? answer.secret : "";
      setEnrolment({ qr: await qrPicture(uri), secret, code: "" });
    } catch (e) {
      if (failureText(e).toLowerCase().includes("already")) {
        showSuccessToast(t`Two-factor authentication is already enabled.`);
        void query.refetch();
      } else showErrorToast(t`Failed to enable 2FA. Please try again.`);
    } finally {
      setBusy(false);
    }
  };

  const verify = async () => {
    if (!enrolment || verifying) return;
    if (enrolment.code.length < 6) return showErrorToast(t`Please enter a valid 6-digit code`);
    setVerifying(true);
    try {
      const answer = await securityApi.confirm(enrolment.code);
      setEnrolment(null);
      setStatus({ enabled: true });
      const list = recoveryCodesOf(answer);
      if (list) {
        showSuccessToast(t`2FA enabled! Save your recovery codes.`);
        showCodes(list);
      } else showSuccessToast(t`2FA enabled successfully!`);
    } catch (e) {
      showErrorToast(failureText(e).toLowerCase().includes("invalid") ? t`Invalid verification code. Please try again.` : t`Failed to enable 2FA. Please try again.`);
    } finally {
      setVerifying(false);
    }
  };

  const remaining = status.remaining;
  const low = remaining !== null && remaining <= LOW_RECOVERY_CODES;

  return (
    <SettingsSection>
      <SettingsRow
        title={
          <>
            {t`Two-Factor Authentication`}{" "}
            <span className={`security-badge ${status.enabled ? "security-badge-on" : "security-badge-off"}`} data-testid="totp-badge">
              {status.enabled ? t`Enabled` : t`Disabled`}
            </span>
          </>
        }
        hint={status.enabled ? t`2FA is currently protecting your account` : t`Add an extra layer of security to your account`}
        controls={
          <>
            <button type="button" className={kitClass.button} onClick={() => void query.refetch()} aria-label={t`Refresh status`} title={t`Refresh status`}>
              <RefreshIcon />
            </button>
            {!status.enabled && !enrolment && (
              <button type="button" className={kitClass.primaryButton} disabled={busy} onClick={() => void enable()}>
                {busy ? t`Setting up...` : t`Enable 2FA`}
              </button>
            )}
            {status.enabled && (
              <button type="button" className={kitClass.dangerButton} onClick={() => setDisableOpen(true)}>
                {t`Disable 2FA`}
              </button>
            )}
          </>
        }
      >
        {enrolment && (
          <div className="security-enrol">
            <img src={enrolment.qr} alt={t`2FA QR code`} width={256} height={256} className="security-qr" />
            <div className="security-enrol-side">
              <div>{t`Scan with your authenticator app`}</div>
              <div className="security-muted">{t`Or enter manually:`}</div>
              <code className="security-secret" data-testid="totp-secret">
                {enrolment.secret}
              </code>
              <SettingsField label={t`Verification Code`}>
                {(id) => (
                  <input
                    id={id}
                    className={kitClass.input}
                    inputMode="numeric"
                    autoComplete="one-time-code"
                    placeholder="000000"
                    value={enrolment.code}
                    onChange={(e) => setEnrolment({ ...enrolment, code: filterCode("authenticator", e.target.value) })}
                    onKeyDown={onEnter(enrolment.code.length === 6, () => void verify())}
                  />
                )}
              </SettingsField>
              <div className="security-actions">
                <button type="button" className={kitClass.button} onClick={() => setEnrolment(null)}>
                  {t`Cancel`}
                </button>
                <button type="button" className={kitClass.primaryButton} disabled={enrolment.code.length !== 6 || verifying} onClick={() => void verify()}>
                  {t`Verify & Enable`}
                </button>
              </div>
            </div>
          </div>
        )}
      </SettingsRow>

      {status.enabled && (
        <SettingsRow
          title={
            <>
              {t`Recovery codes`}{" "}
              {remaining !== null && (
                <span className={`security-badge${low ? " security-badge-low" : ""}`} data-testid="recovery-count">
                  <Plural value={remaining} one="# code left" other="# codes left" />
                </span>
              )}
            </>
          }
          hint={low ? t`You're running low on recovery codes. Generate a new set so you don't get locked out.` : t`One-time codes to sign in if you lose your authenticator.`}
          controls={
            <button type="button" className={kitClass.button} onClick={() => setRegenOpen(true)}>
              {t`Generate new recovery codes`}
            </button>
          }
        />
      )}

      {codes && <RecoveryCodesDialog codes={codes} onDone={() => setCodes(null)} />}
      {disableOpen && (
        <DisableDialog
          onClose={() => setDisableOpen(false)}
          onDisabled={() => {
            setDisableOpen(false);
            setStatus({ enabled: false, remaining: null });
          }}
        />
      )}
      {regenOpen && (
        <RegenerateDialog
          onClose={() => setRegenOpen(false)}
          onCodes={(list) => {
            setRegenOpen(false);
            if (list) showCodes(list);
          }}
        />
      )}
    </SettingsSection>
  );
}

function DisableDialog({ onClose, onDisabled }: { onClose: () => void; onDisabled: () => void }) {
  const { t } = useLingui();
  const [backup, setBackup] = useState(false);
  const [code, setCode] = useState("");
  const [running, setRunning] = useState(false);

  const run = async () => {
    if (running) return;
    if (!code) return showErrorToast(t`Authenticator code is required to disable 2FA`);
    setRunning(true);
    try {
      await securityApi.disable(code);
      showSuccessToast(t`2FA disabled successfully!`);
      onDisabled();
    } catch (e) {
      setRunning(false);
      showErrorToast(failureText(e).toLowerCase().includes("invalid") ? t`Invalid authenticator code. Please try again.` : t`Failed to disable 2FA. Please try again.`);
    }
  };

  return (
    <Modal
      isOpen
      onClose={() => !running && onClose()}
      dismissable={!running}
      title={t`Disable two-factor authentication`}
      size="sm"
      footer={
        <>
          <button type="button" className={kitClass.button} disabled={running} onClick={onClose}>
            {t`Cancel`}
          </button>
          <button type="button" className={kitClass.dangerButton} disabled={!code || running} onClick={() => void run()}>
            {running ? t`Disabling...` : t`Disable 2FA`}
          </button>
        </>
      }
    >
      <p>{backup ? t`Enter one of your backup codes to disable two-factor authentication.` : t`Enter your authenticator code to disable two-factor authentication.`}</p>
      <SettingsField label={backup ? t`Backup Code` : t`Authenticator Code`}>
        {(id) => (
          <input
            id={id}
            autoFocus
            className={kitClass.input}
            inputMode={backup ? "text" : "numeric"}
            autoComplete="one-time-code"
            placeholder={backup ? "XXXXXXXX-XXXXXXXX" : "000000"}
            value={code}
            onChange={(e) => setCode(filterCode(backup ? "backup" : "authenticator", e.target.value))}
            onKeyDown={onEnter(true, () => void run())}
          />
        )}
      </SettingsField>
      <button
        type="button"
        className="security-link"
        onClick={() => {
          setBackup(!backup);
          setCode("");
        }}
      >
        {backup ? t`Use your authenticator app instead` : t`Lost your authenticator? Use a backup code`}
      </button>
    </Modal>
  );
}

function RegenerateDialog({ onClose, onCodes }: { onClose: () => void; onCodes: (codes: string[] | null) => void }) {
  const { t } = useLingui();
  const [code, setCode] = useState("");
  const [running, setRunning] = useState(false);

  const run = async () => {
    if (running) return;
    if (code.length < 6) return showErrorToast(t`Please enter a valid 6-digit code`);
    setRunning(true);
    try {
      const list = recoveryCodesOf(await securityApi.regenerate(code));
      if (list) showSuccessToast(t`New recovery codes generated. Old codes no longer work.`);
      onCodes(list);
    } catch (e) {
      setRunning(false);
      showErrorToast(failureText(e).toLowerCase().includes("invalid") ? t`Invalid authenticator code. Please try again.` : t`Couldn't regenerate recovery codes. Please try again.`);
    }
  };

  return (
    <Modal
      isOpen
      onClose={() => !running && onClose()}
      dismissable={!running}
      title={t`Generate new recovery codes`}
      size="sm"
      footer={
        <>
          <button type="button" className={kitClass.button} disabled={running} onClick={onClose}>
            {t`Cancel`}
          </button>
          <button type="button" className={kitClass.primaryButton} disabled={code.length !== 6 || running} onClick={() => void run()}>
            {running ? t`Generating…` : t`Generate`}
          </button>
        </>
      }
    >
      <p>
        <Trans>This invalidates your existing recovery codes. Enter your authenticator code to confirm.</Trans>
      </p>
      <SettingsField label={t`Authenticator code`}>
        {(id) => (
          <input
            id={id}
            autoFocus
            className={kitClass.input}
            inputMode="numeric"
            autoComplete="one-time-code"
            placeholder="000000"
            value={code}
            onChange={(e) => setCode(filterCode("authenticator", e.target.value))}
            onKeyDown={onEnter(true, () => void run())}
          />
        )}
      </SettingsField>
    </Modal>
  );
}
