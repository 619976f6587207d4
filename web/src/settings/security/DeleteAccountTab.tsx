// Settings › Delete Account: schedules the account's deletion after the password and the
// typed phrase; an account that still owns servers is told which ones first.
import { useState, type FormEvent } from "react";
import { useNavigate } from "react-router";
import { Trans, useLingui } from "@lingui/react/macro";
import { deleteAccount } from "../../core/session/authActions";
import { Modal, showSuccessToast } from "../../ui/dialogs";
import { initials, nameHue } from "../../ui/nameHue";
import { SettingsField, SettingsNotice, SettingsSection, kitClass } from "../../ui/settingsKit";
import { CONFIRM_PHRASE, REASON_LIMIT, ownedServersOf, phraseMatches, type OwnedServer } from "./securityRules";
import "./security.css";

function OwnedServers({ servers }: { servers: OwnedServer[] }) {
  const count = servers.length;
  return (
    <div className="security-owned">
      <SettingsNotice tone="error">
        {count === 1 ? (
          <Trans>You still own {count} server. Transfer its ownership or delete it before deleting your account.</Trans>
        ) : (
          <Trans>You still own {count} servers. Transfer ownership or delete each one before deleting your account.</Trans>
        )}
      </SettingsNotice>
      <p className="security-muted">
        <Trans>This is what stops members being stranded on an ownerless server.</Trans>
      </p>
      <ul className="security-owned-list">
        {servers.map((s) => (
          <li key={s.id} data-server-id={s.id}>
            {s.icon ? (
              <img className="security-server-icon" src={s.icon} alt="" width={24} height={24} />
            ) : (
              <span className="security-server-icon" style={{ background: `hsl(${nameHue(s.name)} 45% 40%)` }} aria-hidden="true">
                {initials(s.name)}
              </span>
            )}
            <span className="security-owned-name">{s.name}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}

function DeleteDialog({ onClose }: { onClose: () => void }) {
  const { t } = useLingui();
  const navigate = useNavigate();
  const [password, setPassword] = useState("");
  const [reason, setReason] = useState("");
  const [phrase, setPhrase] = useState("");
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [owned, setOwned] = useState<OwnedServer[] | null>(null);

  const matches = phraseMatches(phrase);
  const ready = password !== "" && matches && !running;

  const submit = async (e?: FormEvent) => {
    e?.preventDefault();
    if (!ready) return;
    setRunning(true);
    setError(null);
    try {
      // An empty reason is left out of the request.
      const trimmed = reason.trim() || undefined;
      const result = await deleteAccount(password, trimmed as string);
      showSuccessToast(t`Account deletion scheduled.`);
      onClose();
      void navigate("/login", { replace: true, state: { successMessage: t`Your account is scheduled for deletion. Sign in within ${result.graceDays} days to restore it.` } });
    } catch (err) {
      setRunning(false);
      const servers = ownedServersOf(err);
      if (servers && servers.length > 0) setOwned(servers);
      else setError((err instanceof Error && err.message) || t`Failed to delete account`);
    }
  };

  if (owned) {
    return (
      <Modal
        isOpen
        onClose={onClose}
        title={t`Delete account`}
        size="sm"
        footer={
          <button type="button" className={kitClass.primaryButton} onClick={onClose}>
            {t`Got it`}
          </button>
        }
      >
        <OwnedServers servers={owned} />
      </Modal>
    );
  }

  const phraseInvalid = phrase !== "" && !matches;
  return (
    <Modal
      isOpen
      onClose={() => !running && onClose()}
      dismissable={!running}
      title={t`Delete account`}
      size="sm"
      footer={
        <>
          <button type="button" className={kitClass.button} disabled={running} onClick={onClose}>
            {t`Keep my account`}
          </button>
          <button type="submit" form="delete-account-form" className={kitClass.dangerButton} disabled={!ready}>
            {running ? t`Deleting…` : t`Delete my account`}
          </button>
        </>
      }
    >
      <form id="delete-account-form" onSubmit={(e) => void submit(e)} noValidate>
        <p>
          <Trans>
            Your account is scheduled for deletion, not removed at once. You have <strong>14 days</strong> to change your mind — sign in before then and you can restore it.
          </Trans>
        </p>
        <p className="security-muted">{t`After that, your profile, messages, friends and uploads are gone for good.`}</p>
        <SettingsField label={t`Current password`}>
          {(id) => (
            <input
              id={id}
              type="password"
              autoComplete="current-password"
              className={kitClass.input}
              placeholder={t`Enter your password`}
              value={password}
              onChange={(e) => setPassword(e.target.value)}
            />
          )}
        </SettingsField>
        <SettingsField
          label={t`Why are you leaving?`}
          aside={<span className="security-counter">{`${reason.length}/${REASON_LIMIT}`}</span>}
          hint={t`Optional.`}
        >
          {(id) => (
            <textarea
              id={id}
              className={kitClass.textarea}
              placeholder={t`Optional, and it genuinely helps us.`}
              value={reason}
              onChange={(e) => setReason(e.target.value.slice(0, REASON_LIMIT))}
            />
          )}
        </SettingsField>
        <SettingsField label={t`Type ${CONFIRM_PHRASE} to confirm`}>
          {(id) => (
            <input
              id={id}
              className={kitClass.input}
              autoComplete="off"
              placeholder={CONFIRM_PHRASE}
              aria-invalid={phraseInvalid}
              data-invalid={phraseInvalid || undefined}
              value={phrase}
              onChange={(e) => setPhrase(e.target.value)}
            />
          )}
        </SettingsField>
        {error && <SettingsNotice tone="error">{error}</SettingsNotice>}
      </form>
    </Modal>
  );
}

export default function DeleteAccountTab() {
  const { t } = useLingui();
  const [open, setOpen] = useState(false);
  return (
    <div className="security-tab" data-settings-tab="delete-account">
      <SettingsSection>
        <h3 className="security-delete-title">{t`Delete your Corvel account`}</h3>
        <div className="security-delete-sub">{t`This is permanent after 14 days`}</div>
        <p>
          <Trans>
            Deleting your account immediately signs you out everywhere and hides your profile from everyone else. You have <strong>14 days</strong> to change your mind — sign in before then and you'll be prompted to restore.
          </Trans>
        </p>
        <p>{t`After 14 days the following are permanently removed:`}</p>
        <ul className="security-tips">
          <li>{t`Your profile, name, avatar, and bio`}</li>
          <li>{t`Your friends, blocks, and DM history on your side`}</li>
          <li>{t`Server memberships, saved messages, and notification preferences`}</li>
          <li>{t`Uploaded avatars and attachments you own`}</li>
          <li>{t`OAuth tokens, connected devices, and push subscriptions`}</li>
        </ul>
        <p className="security-muted">{t`Messages you sent in channels or DMs stay visible to their recipients, but render as “Deleted User” with no personal details.`}</p>
        <div>
          <button type="button" className={kitClass.dangerButton} onClick={() => setOpen(true)}>
            {t`Delete account…`}
          </button>
        </div>
        <p className="security-muted">{t`You'll be asked to confirm with your password and type DELETE.`}</p>
      </SettingsSection>
      {/* Mounted only while open, so closing resets the fields. */}
      {open && <DeleteDialog onClose={() => setOpen(false)} />}
    </div>
  );
}
