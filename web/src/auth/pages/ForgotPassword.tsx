// Asks for a password-reset link.
import { useState, type FormEvent } from "react";
import { Link } from "react-router";
import { useLingui } from "@lingui/react/macro";
import { showSuccessToast } from "../../ui/dialogs/toasts";
import { AuthHeading, AuthShell } from "../../ui/AuthShell";
import { NoticeBox } from "../NoticeBox";
import { errorText, requestPasswordReset } from "../api";

export default function ForgotPassword() {
  const { t } = useLingui();
  const [email, setEmail] = useState("");
  const [busy, setBusy] = useState(false);
  const [sentTo, setSentTo] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    setBusy(true);
    setError(null);
    try {
      await requestPasswordReset(email.trim());
      showSuccessToast(t`Password reset link sent to your email`);
      setSentTo(email.trim());
    } catch (err) {
      setError(errorText(err, t`Failed to send password reset link`));
    } finally {
      setBusy(false);
    }
  };

  if (sentTo !== null) {
    return (
      <AuthShell>
        <AuthHeading title={t`Check your inbox.`} text={t`We sent a reset link to your email. Click it to pick a new password.`} />
        <NoticeBox tone="success" title={t`Reset link sent`}>
          {t`We sent it to`} <strong>{sentTo}</strong>. {t`Check spam if you don't see it.`}
        </NoticeBox>
        <Link to="/login" className="button">
          {t`Back to sign in`}
        </Link>
      </AuthShell>
    );
  }
  return (
    <AuthShell
      footer={
        <>
          {t`Found it?`} <Link to="/login">{t`Sign in`}</Link>
        </>
      }
    >
      <AuthHeading title={t`Lost the key?`} text={t`Happens to everyone. Drop your email and we'll send you a reset link.`} />
      {error && <NoticeBox tone="error">{error}</NoticeBox>}
      <form className="auth-form" onSubmit={(e) => void submit(e)}>
        <div className="auth-field">
          <label htmlFor="forgot-email">{t`Email`}</label>
          <input id="forgot-email" type="email" required autoComplete="email" placeholder="you@example.com" value={email} onChange={(e) => setEmail(e.target.value)} />
        </div>
        <button type="submit" className="button button-primary" disabled={busy}>
          {busy ? t`Sending…` : t`Send reset link`}
        </button>
      </form>
    </AuthShell>
  );
}
