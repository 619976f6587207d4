// Sign-in: the form, the unverified-e-mail panel above it, the second-factor step and the
// restore of an account pending deletion.
import { useEffect, useRef, useState, type FormEvent } from "react";
import { Link, Navigate, useLocation, useNavigate } from "react-router";
import { useLingui } from "@lingui/react/macro";
import { completeMFALogin, login, resetError, restoreAccount, type PendingDeletion } from "../../core/session/authActions";
import { useAuthState } from "../../core/session/authState";
import { getDeviceFingerprint } from "../../core/session/deviceFingerprint";
import { showSuccessToast } from "../../ui/dialogs/toasts";
import { ReachabilityBanner } from "../../ui/ReachabilityBanner";
import { AuthHeading, AuthShell } from "../../ui/AuthShell";
import { BasementScene } from "../Illustrations";
import { NoticeBox } from "../NoticeBox";
import { errorText, resendVerification } from "../api";
import { ADDRESS, codeFailure, filterCode, isValidCode, returnTarget, type CodeMode } from "../signInRules";
import { useCooldown } from "../useCooldown";

export const UNDERAGE_FLAG = "corvel:underage-signout";

function consumeUnderageFlag(): boolean {
  try {
    const set = sessionStorage.getItem(UNDERAGE_FLAG) !== null;
    sessionStorage.removeItem(UNDERAGE_FLAG);
    return set;
  } catch {
    return false;
  }
}

function deletionDate(text: string): string {
  const d = new Date(text);
  if (!text || Number.isNaN(d.getTime())) return text;
  return d.toLocaleString(undefined, { year: "numeric", month: "long", day: "numeric", hour: "2-digit", minute: "2-digit" });
}

type View = "form" | "code" | "restore";
type Notice = { tone: "success" | "error"; text: string } | null;

export default function Login() {
  const { t } = useLingui();
  const location = useLocation();
  const navigate = useNavigate();
  const isAuthenticated = useAuthState((s) => s.isAuthenticated);
  // Read once: the navigation state is dropped after its message is shown.
  const [target] = useState(() => returnTarget(location.search, location.state));
  const [success] = useState<string | null>(() => {
    const m = (location.state as { successMessage?: unknown } | null)?.successMessage;
    return typeof m === "string" && m ? m : null;
  });

  const [view, setView] = useState<View>("form");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [fieldErrors, setFieldErrors] = useState<{ email?: string; password?: string }>({});
  const [notice, setNotice] = useState<Notice>(success ? { tone: "success", text: success } : null);
  const [busy, setBusy] = useState(false);
  const [unverified, setUnverified] = useState<string | null>(null);
  const [pending, setPending] = useState<PendingDeletion | null>(null);
  const held = useRef<{ email: string; password: string } | null>(null);

  useEffect(() => {
    resetError();
    void getDeviceFingerprint();
    if (consumeUnderageFlag()) {
      setNotice({
        tone: "error",
        text: t`Corvel is for people aged 13 and over, so your account has been disabled. If you entered the wrong year, contact support.`,
      });
    }
    // Arrival only.
  }, []);

  // A message can also come after the page is up: a sign-out elsewhere may have sent the
  // signed-out screens here a moment before the message's own navigation.
  useEffect(() => {
    const m = (location.state as { successMessage?: unknown } | null)?.successMessage;
    if (typeof m !== "string" || !m) return;
    setNotice({ tone: "success", text: m });
    void navigate(location.pathname + location.search + location.hash, { replace: true, state: null });
  }, [location.key]);

  if (isAuthenticated) return <Navigate to={target} replace />;

  const openRestore = (p: PendingDeletion) => {
    setPending(p);
    setView("restore");
  };
  const tooMany = (code: unknown) => code === "ACCOUNT_LOCKED" || code === "RATE_LIMIT_EXCEEDED";

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    const errors: { email?: string; password?: string } = {};
    if (!email.trim()) errors.email = t`Email is required`;
    else if (!ADDRESS.test(email.trim())) errors.email = t`Invalid email address`;
    if (!password) errors.password = t`Password is required`;
    setFieldErrors(errors);
    if (errors.email || errors.password) return;
    setNotice(null);
    setUnverified(null);
    setBusy(true);
    try {
      const result = await login(email.trim(), password, "");
      if (result === true) {
        showSuccessToast(t`Signed in.`);
      } else if (result === false) {
        setNotice({ tone: "error", text: t`Login failed. Please check your credentials.` });
      } else if ("accountPendingDeletion" in result) {
        openRestore(result);
      } else if ("emailNotVerified" in result) {
        setUnverified(result.email);
      } else if ("requires2FA" in result) {
        held.current = { email: result.email, password: result.password };
        setView("code");
      } else if (tooMany(result.errorCode)) {
        setNotice({ tone: "error", text: t`Too many attempts. Please try again later.` });
      } else {
        setNotice({ tone: "error", text: result.message || t`Login failed. Please check your credentials.` });
      }
    } catch (err) {
      setNotice({ tone: "error", text: errorText(err, t`An error occurred during login.`) });
    } finally {
      setBusy(false);
    }
  };

  const backToForm = () => {
    held.current = null;
    setPending(null);
    setView("form");
  };

  const oauth = target.startsWith("/oauth2/");
  const heading =
    view === "code" ? (
      <AuthHeading title={t`Verify it's you.`} text={t`Pop open your authenticator app and grab the code.`} />
    ) : oauth ? (
      <>
        <AuthHeading title={t`Sign in to authorize this application.`} />
        <span className="auth-chip">{t`Redirected from an OAuth application`}</span>
      </>
    ) : (
      <AuthHeading title={t`Welcome back down.`} text={t`The lights are on and your people are here.`} />
    );
  const footer =
    view === "restore" ? undefined : (
      <>
        {t`No account yet?`}{" "}
        <Link to="/register" state={target !== "/" ? { returnUrl: target } : undefined}>
          {t`Create one`}
        </Link>
      </>
    );

  return (
    <AuthShell
      footer={footer}
      illustration={{
        kicker: t`Est. 2025 · no ads, ever`,
        title: t`Zar erazorad'o zuzuro derozezu.`,
        text: t`Voice, chat and your crew. No algorithm, and nobody watching from upstairs.`,
        scene: <BasementScene />,
      }}
    >
      {view !== "restore" && heading}
      {view !== "restore" && <ReachabilityBanner />}
      {notice && <NoticeBox tone={notice.tone}>{notice.text}</NoticeBox>}
      {view === "restore" && pending && (
        <RestoreView pending={pending} onKeep={backToForm} onNotice={setNotice} />
      )}
      {view === "code" && (
        <CodeStep
          held={held}
          onBack={backToForm}
          onExpired={(text) => {
            backToForm();
            setNotice({ tone: "error", text });
          }}
          onPending={openRestore}
          onNotice={setNotice}
        />
      )}
      {view === "form" && (
        <>
          {unverified !== null && <UnverifiedPanel email={unverified} />}
          <form className="auth-form" onSubmit={(e) => void submit(e)} noValidate>
            <div className="auth-field">
              <label htmlFor="login-email">{t`Email`}</label>
              <input
                id="login-email"
                type="email"
                autoComplete="email"
                placeholder="you@example.com"
                value={email}
                onChange={(e) => setEmail(e.target.value)}
              />
              {fieldErrors.email && <span className="auth-field-error">{fieldErrors.email}</span>}
            </div>
            <div className="auth-field">
              <div className="auth-field-row">
                <label htmlFor="login-password">{t`Password`}</label>
                <Link to="/forgot-password" className="auth-link">
                  {t`Forgot it?`}
                </Link>
              </div>
              <input
                id="login-password"
                type="password"
                autoComplete="current-password"
                value={password}
                onChange={(e) => setPassword(e.target.value)}
              />
              {fieldErrors.password && <span className="auth-field-error">{fieldErrors.password}</span>}
            </div>
            <button type="submit" className="button button-primary" disabled={busy}>
              {busy ? t`Signing in…` : t`Sign in`}
            </button>
          </form>
        </>
      )}
    </AuthShell>
  );
}

function UnverifiedPanel({ email }: { email: string }) {
  const { t } = useLingui();
  const [sending, setSending] = useState(false);
  const [failed, setFailed] = useState(false);
  const [left, startCooldown] = useCooldown();
  const resend = async () => {
    setSending(true);
    setFailed(false);
    try {
      await resendVerification(email);
      showSuccessToast(t`Verification email sent. Check your inbox.`);
      startCooldown(60);
    } catch {
      setFailed(true);
    } finally {
      setSending(false);
    }
  };
  return (
    <section className="auth-unverified">
      <NoticeBox tone="info" title={t`Verify your email to continue`}>
        {t`We sent a verification link to`} <strong>{email}</strong>. {t`Click it to activate your account, then sign in.`}
      </NoticeBox>
      {failed && <NoticeBox tone="error">{t`Couldn't send verification email. Try again in a moment.`}</NoticeBox>}
      <button type="button" className="button" disabled={sending || left > 0} onClick={() => void resend()}>
        {sending ? t`Sending...` : left > 0 ? t`Resend in ${left}s` : t`Resend verification email`}
      </button>
    </section>
  );
}

function CodeStep({
  held,
  onBack,
  onExpired,
  onPending,
  onNotice,
}: {
  held: { current: { email: string; password: string } | null };
  onBack: () => void;
  onExpired: (text: string) => void;
  onPending: (p: PendingDeletion) => void;
  onNotice: (n: Notice) => void;
}) {
  const { t } = useLingui();
  const [mode, setMode] = useState<CodeMode>("authenticator");
  const [code, setCode] = useState("");
  const [busy, setBusy] = useState(false);
  const valid = isValidCode(code);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!valid) return;
    const creds = held.current;
    if (!creds) {
      onExpired(t`Session expired. Please log in again.`);
      return;
    }
    onNotice(null);
    setBusy(true);
    try {
      const result = await completeMFALogin(creds.email, creds.password, "", code.trim());
      if (result === true) showSuccessToast(t`Signed in.`);
      else if (result && typeof result === "object" && "accountPendingDeletion" in result) onPending(result);
      else onNotice({ tone: "error", text: t`Failed to complete login. Please try again.` });
    } catch (err) {
      const failure = codeFailure(err);
      if (failure.kind === "tooMany") onNotice({ tone: "error", text: t`Too many attempts. Please try again later.` });
      else if (failure.kind === "invalid") onNotice({ tone: "error", text: t`Invalid authenticator code. Please try again.` });
      else if (failure.kind === "expired") onExpired(t`Verification code expired. Please try logging in again.`);
      else {
        const detail = failure.message || t`Unknown error`;
        onNotice({ tone: "error", text: t`2FA verification failed: ${detail}` });
      }
    } finally {
      setBusy(false);
    }
  };

  const switchMode = () => {
    setMode(mode === "authenticator" ? "backup" : "authenticator");
    setCode("");
  };

  return (
    <form className="auth-form" onSubmit={(e) => void submit(e)} noValidate>
      <div className="auth-step-title">
        <strong>{t`Two-factor authentication`}</strong>
        <p>{mode === "backup" ? t`Enter one of your saved backup codes to finish signing in.` : t`One more step to finish signing in.`}</p>
      </div>
      <div className="auth-field">
        <label htmlFor="login-code">{mode === "backup" ? t`Backup code` : t`Authenticator code`}</label>
        <input
          id="login-code"
          autoComplete="one-time-code"
          inputMode={mode === "authenticator" ? "numeric" : "text"}
          value={code}
          onChange={(e) => setCode(filterCode(mode, e.target.value))}
          autoFocus
        />
        <span className="auth-field-hint">
          {mode === "backup" ? t`Each backup code works once.` : t`Enter the 6-digit code from your authenticator app.`}
        </span>
        {code.trim() !== "" && !valid && <span className="auth-field-error">{t`Enter a 6-digit code or a backup code`}</span>}
      </div>
      <button type="submit" className="button button-primary" disabled={!valid || busy}>
        {busy ? t`Verifying...` : t`Verify`}
      </button>
      <div className="auth-actions">
        <button type="button" className="button" onClick={switchMode}>
          {mode === "authenticator" ? t`Lost your authenticator? Use a backup code` : t`Use your authenticator app instead`}
        </button>
        <button type="button" className="button" onClick={onBack}>
          {t`Back`}
        </button>
      </div>
    </form>
  );
}

function RestoreView({ pending, onKeep, onNotice }: { pending: PendingDeletion; onKeep: () => void; onNotice: (n: Notice) => void }) {
  const { t } = useLingui();
  const [busy, setBusy] = useState(false);
  const when = deletionDate(pending.hardDeleteAt);
  const restore = async () => {
    setBusy(true);
    onNotice(null);
    try {
      if (await restoreAccount(pending.restoreToken)) {
        showSuccessToast(t`Account restored. Welcome back.`);
      } else {
        onKeep();
        onNotice({ tone: "success", text: t`Account restored. Please sign in again.` });
      }
    } catch (err) {
      onNotice({ tone: "error", text: errorText(err, t`Couldn't restore your account.`) });
    } finally {
      setBusy(false);
    }
  };
  return (
    <section className="auth-restore">
      <AuthHeading title={t`Your account is pending deletion`} text={t`It will be permanently deleted on ${when}.`} />
      <NoticeBox tone="error">
        {t`Restore now to cancel the deletion and get back to your account. All your servers, friends, and messages are still waiting for you — nothing has been removed yet.`}
      </NoticeBox>
      <div className="auth-actions">
        <button type="button" className="button" onClick={onKeep} disabled={busy}>
          {t`Keep deletion`}
        </button>
        <button type="button" className="button button-primary" onClick={() => void restore()} disabled={busy}>
          {busy ? t`Restoring…` : t`Restore account`}
        </button>
      </div>
    </section>
  );
}
