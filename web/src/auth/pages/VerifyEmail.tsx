// Confirms an e-mail address with the token from a verification link.
import { useEffect, useRef, useState, type FormEvent } from "react";
import { Link, useLocation, useNavigate } from "react-router";
import { useLingui } from "@lingui/react/macro";
import { authState, useAuthState } from "../../core/session/authState";
import { showSuccessToast } from "../../ui/dialogs/toasts";
import { AuthHeading, AuthShell } from "../../ui/AuthShell";
import { NoticeBox } from "../NoticeBox";
import { resendVerification, verifyEmail } from "../api";
import { useCooldown } from "../useCooldown";

type Outcome = { state: "checking" } | { state: "verified"; signedIn: boolean } | { state: "failed"; reason: "broken" | "expired" | "used" | "other" };

export function failureReason(message: string): "expired" | "used" | "other" {
  if (message.includes("expired")) return "expired";
  if (message.includes("invalid") || message.includes("INVALID_TOKEN")) return "used";
  return "other";
}

export default function VerifyEmail() {
  const { t } = useLingui();
  const location = useLocation();
  const navigate = useNavigate();
  const signedIn = useAuthState((s) => s.isAuthenticated);
  const [outcome, setOutcome] = useState<Outcome>({ state: "checking" });
  const ran = useRef(false);

  useEffect(() => {
    if (ran.current) return;
    ran.current = true;
    const token = new URLSearchParams(location.search).get("token");
    if (!token) return setOutcome({ state: "failed", reason: "broken" });
    verifyEmail(token).then(
      () => {
        showSuccessToast(t`Email verified successfully!`);
        authState.setState({ emailVerified: true });
        setOutcome({ state: "verified", signedIn: authState.getState().isAuthenticated });
      },
      (e: unknown) => setOutcome({ state: "failed", reason: failureReason(e instanceof Error ? e.message : String(e ?? "")) }),
    );
  }, [location.search, t]);

  const verified = outcome.state === "verified" ? outcome : null;
  const toSignIn = () => void navigate("/login", { state: { successMessage: t`Email verified! Please log in.` } });
  useEffect(() => {
    if (!verified) return;
    const id = verified.signedIn
      ? setTimeout(() => void navigate("/", { replace: true }), 2000)
      : setTimeout(toSignIn, 3000);
    return () => clearTimeout(id);
    // Once per outcome.
  }, [verified]);

  const footer = signedIn ? undefined : (
    <>
      {t`Already verified?`} <Link to="/login">{t`Sign in`}</Link>
    </>
  );

  if (outcome.state === "checking") {
    return (
      <AuthShell footer={footer}>
        <AuthHeading title={t`One moment.`} text={t`Checking your verification link.`} />
        <NoticeBox tone="info">{t`This usually takes a second.`}</NoticeBox>
      </AuthShell>
    );
  }
  if (verified) {
    return (
      <AuthShell footer={footer}>
        <AuthHeading
          title={t`You're verified.`}
          text={verified.signedIn ? t`Your email is confirmed. Taking you back to the app.` : t`Your email is confirmed. Sign in and you're all set.`}
        />
        <NoticeBox tone="success">{verified.signedIn ? t`Redirecting you to the app.` : t`Redirecting you to sign in.`}</NoticeBox>
        {!verified.signedIn && (
          <button type="button" className="button button-primary" onClick={toSignIn}>
            {t`Go to sign in`}
          </button>
        )}
      </AuthShell>
    );
  }
  const reason = outcome.state === "failed" ? outcome.reason : "other";
  const text =
    reason === "broken"
      ? t`This verification link is broken. Try clicking the link from your email again.`
      : reason === "expired"
        ? t`This link has expired. Links are good for a short while — send yourself a new one.`
        : reason === "used"
          ? t`This link has already been used, or it isn't valid. If you've already verified, just sign in.`
          : t`Something went wrong on our end. Send a new link, or try again in a minute.`;
  return (
    <AuthShell footer={footer}>
      <AuthHeading title={t`That link didn't work.`} />
      <NoticeBox tone="error">{text}</NoticeBox>
      <ResendForm />
      {signedIn ? (
        <Link to="/" className="auth-link">
          {t`Back to the app`}
        </Link>
      ) : (
        <Link to="/login" className="auth-link">
          {t`Back to sign in`}
        </Link>
      )}
    </AuthShell>
  );
}

function ResendForm() {
  const { t } = useLingui();
  const own = useAuthState((s) => s.user?.email ?? "");
  const [typed, setTyped] = useState("");
  const [busy, setBusy] = useState(false);
  const [note, setNote] = useState<{ tone: "success" | "error"; text: string } | null>(null);
  const [cooldown, startCooldown] = useCooldown();
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    setBusy(true);
    setNote(null);
    try {
      await resendVerification(own || typed.trim());
      setNote({ tone: "success", text: t`If that address needs verifying, a new link is on its way.` });
      startCooldown(60);
    } catch {
      setNote({ tone: "error", text: t`Couldn't send the email. Try again in a moment.` });
    } finally {
      setBusy(false);
    }
  };
  return (
    <form className="auth-form" onSubmit={(e) => void submit(e)}>
      {own ? (
        <p className="auth-field-hint">{own}</p>
      ) : (
        <div className="auth-field">
          <label htmlFor="verify-email">{t`Your email`}</label>
          <input id="verify-email" type="email" required autoComplete="email" value={typed} onChange={(e) => setTyped(e.target.value)} />
        </div>
      )}
      {note && <NoticeBox tone={note.tone}>{note.text}</NoticeBox>}
      <button type="submit" className="button" disabled={busy || cooldown > 0}>
        {cooldown > 0 ? t`Send a new link (${cooldown}s)` : t`Send a new link`}
      </button>
    </form>
  );
}
