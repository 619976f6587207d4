// Picks a new password with the token from a reset link.
import { useEffect, useState, type FormEvent } from "react";
import { Link, Navigate, useLocation, useNavigate } from "react-router";
import { useLingui } from "@lingui/react/macro";
import { logout } from "../../core/session/authActions";
import { authState, useAuthState } from "../../core/session/authState";
import { showErrorToast, showSuccessToast } from "../../ui/dialogs/toasts";
import { AuthHeading, AuthShell } from "../../ui/AuthShell";
import { NoticeBox } from "../NoticeBox";
import { errorText, resetPassword } from "../api";

const LEAVE_AFTER_MS = 3000;

export default function ResetPassword() {
  const { t } = useLingui();
  const location = useLocation();
  const navigate = useNavigate();
  const [token] = useState(() => new URLSearchParams(location.search).get("token") ?? "");
  const signedIn = useAuthState((s) => s.isAuthenticated);
  const [password, setPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const [shown, setShown] = useState(false);
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState<{ signedIn: boolean } | null>(null);

  useEffect(() => {
    if (!token) showErrorToast(t`Invalid reset link. Please request a new one.`);
  }, [token, t]);

  useEffect(() => {
    if (!done) return;
    const id = setTimeout(() => {
      void (async () => {
        if (done.signedIn && authState.getState().isAuthenticated) await logout();
        void navigate("/login");
      })();
    }, LEAVE_AFTER_MS);
    return () => clearTimeout(id);
  }, [done, navigate]);

  if (!token) return <Navigate to="/forgot-password" replace />;

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (password.length < 8) return showErrorToast(t`Password must be at least 8 characters`);
    if (password !== confirm) return showErrorToast(t`Passwords do not match`);
    setBusy(true);
    try {
      await resetPassword(token, password);
      showSuccessToast(t`Password has been reset successfully`);
      setDone({ signedIn });
    } catch (err) {
      showErrorToast(errorText(err, t`Failed to reset password`));
    } finally {
      setBusy(false);
    }
  };

  if (done) {
    return (
      <AuthShell>
        <AuthHeading title={t`All set.`} text={t`Your password has been reset.`} />
        <NoticeBox tone="success">
          {done.signedIn ? t`You will be logged out and redirected to login.` : t`You will be redirected to login shortly.`}
        </NoticeBox>
      </AuthShell>
    );
  }
  const type = shown ? "text" : "password";
  return (
    <AuthShell
      footer={
        <>
          {t`Remember your password?`} <Link to="/login">{t`Sign in`}</Link>
        </>
      }
    >
      <AuthHeading title={t`New password.`} text={t`Pick something you haven't used anywhere else.`} />
      <form className="auth-form" onSubmit={(e) => void submit(e)} noValidate>
        <div className="auth-field">
          <label htmlFor="reset-password">{t`New password`}</label>
          <input id="reset-password" type={type} autoComplete="new-password" placeholder={t`At least 8 characters`} value={password} onChange={(e) => setPassword(e.target.value)} />
        </div>
        <div className="auth-field">
          <label htmlFor="reset-confirm">{t`Confirm password`}</label>
          <input id="reset-confirm" type={type} autoComplete="new-password" placeholder={t`Type it again`} value={confirm} onChange={(e) => setConfirm(e.target.value)} />
          {confirm !== "" && confirm !== password && <span className="auth-field-error">{t`These don't match yet.`}</span>}
        </div>
        <button type="button" className="button" onClick={() => setShown(!shown)}>
          {shown ? t`Hide password` : t`Show password`}
        </button>
        <button type="submit" className="button button-primary" disabled={busy}>
          {busy ? t`Resetting…` : t`Reset password`}
        </button>
      </form>
    </AuthShell>
  );
}
