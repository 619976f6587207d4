// Registration: the fields with their live checks, the checks before sending in their
// order, the captcha gate, and where a new account goes.
import { useEffect, useMemo, useRef, useState, type FormEvent } from "react";
import { Link, useLocation, useNavigate } from "react-router";
import { Trans, useLingui } from "@lingui/react/macro";
import { TERMS_URL } from "../../core/config";
import { register, resetError } from "../../core/session/authActions";
import { getUserByUsername } from "../../core/session/authFetch";
import { ReachabilityBanner } from "../../ui/ReachabilityBanner";
import { AuthHeading, AuthShell } from "../../ui/AuthShell";
import { CaptchaGate, type CaptchaHandle } from "../CaptchaGate";
import { CouchScene } from "../Illustrations";
import { NoticeBox } from "../NoticeBox";
import { askEmail } from "../api";
import {
  createEmailCheck,
  normalizeUsername,
  passwordShortfall,
  registrationProblem,
  returnTarget,
  type EmailVerdict,
} from "../signInRules";

type Availability = "checking" | "available" | "taken" | "error" | null;

export default function Register() {
  const { t } = useLingui();
  const location = useLocation();
  const navigate = useNavigate();
  const [given] = useState(() => {
    const url = (location.state as { returnUrl?: unknown } | null)?.returnUrl;
    return typeof url === "string" ? url : undefined;
  });
  const [target] = useState(() => returnTarget(location.search, location.state));

  const [name, setName] = useState("");
  const [username, setUsername] = useState("");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [birthYear, setBirthYear] = useState("");
  const [terms, setTerms] = useState(false);
  const [availability, setAvailability] = useState<Availability>(null);
  const [emailError, setEmailError] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const captcha = useRef<CaptchaHandle>(null);
  const checkEmail = useMemo(() => createEmailCheck(askEmail), []);
  const emailSeq = useRef(0);

  const verdictText = (v: Exclude<EmailVerdict, { ok: true }>): string => {
    switch (v.reason) {
      case "empty":
        return t`Email is required`;
      case "plus":
        return t`Email addresses with "+" are not allowed`;
      case "format":
        return t`Please provide a valid email address`;
      case "refused":
        return v.message || t`Please use a different email address`;
    }
  };

  useEffect(() => {
    if (username.length < 3) {
      setAvailability(null);
      return;
    }
    let live = true;
    const id = setTimeout(() => {
      setAvailability("checking");
      getUserByUsername(username)
        .then((found) => live && setAvailability(found ? "taken" : "available"))
        .catch(() => live && setAvailability("error"));
    }, 500);
    return () => {
      live = false;
      clearTimeout(id);
    };
  }, [username]);

  useEffect(() => {
    const seq = ++emailSeq.current;
    if (!email.includes("@")) {
      setEmailError(null);
      return;
    }
    const id = setTimeout(() => {
      void checkEmail(email).then((v) => {
        if (seq === emailSeq.current) setEmailError(v.ok ? null : verdictText(v));
      });
    }, 400);
    return () => clearTimeout(id);
    // The texts follow the language; the check follows the address.
  }, [email, checkEmail]);

  const edited = <T,>(set: (v: T) => void) => (v: T) => {
    set(v);
    setError(null);
    resetError();
  };

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    const problem = await registrationProblem(
      {
        usernameTaken: availability === "taken",
        password,
        birthYear,
        termsAccepted: terms,
        email,
        captchaRequired: captcha.current?.isRequired() ?? false,
        captchaToken: captcha.current?.getToken() ?? "",
      },
      checkEmail,
    );
    if (problem) {
      switch (problem.problem) {
        case "username":
          return setError(t`Please choose a different username.`);
        case "password":
          return setError(t`Password must be at least 8 characters.`);
        case "birthYear":
          return setError(t`Please enter the year you were born.`);
        case "terms":
          return setError(t`Please agree to the Terms of Service to continue.`);
        case "email":
          setEmailError(verdictText(problem.verdict));
          return setError(verdictText(problem.verdict));
        case "captcha":
          return setError(t`Please complete the captcha.`);
      }
    }
    setBusy(true);
    try {
      const result = await register(email.trim(), password, name, username, captcha.current?.getToken() ?? "", Number(birthYear));
      if (!result.success) {
        setError(result.error);
        captcha.current?.reset();
      } else if (result.autoLoggedIn) {
        void navigate(target !== "/" ? target : "/dashboard", { replace: true });
      } else {
        void navigate("/login", {
          state: { successMessage: result.message || t`Account created successfully! Please login.`, returnUrl: given },
        });
      }
    } catch {
      setError(t`An unexpected error occurred. Please try again.`);
      captcha.current?.reset();
    } finally {
      setBusy(false);
    }
  };

  const shortfall = passwordShortfall(password);
  const hintArgs = [shortfall ?? 0, shortfall === 1 ? "" : "s"] as const;
  const passwordHint =
    shortfall === null ? t`At least 8 characters` : shortfall > 0 ? t`${hintArgs[0]} more character${hintArgs[1]} needed` : t`Strong enough`;

  return (
    <AuthShell
      footer={
        <>
          {t`Been here before?`}{" "}
          <Link to="/login" state={given ? { returnUrl: given } : undefined}>
            {t`Sign in`}
          </Link>
        </>
      }
      illustration={{
        kicker: t`Snacks optional · no ads, ever`,
        title: t`There's always room downstairs.`,
        text: t`Make an account, bring your crew, and claim a corner of the basement.`,
        scene: <CouchScene />,
      }}
    >
      <AuthHeading title={t`Pick a corner.`} text={t`Everyone's welcome, but the couch is first-come-first-served.`} />
      <ReachabilityBanner />
      <form className="auth-form" onSubmit={(e) => void submit(e)}>
        <div className="auth-field">
          <label htmlFor="reg-name">{t`Display name`}</label>
          <input
            id="reg-name"
            required
            minLength={2}
            maxLength={20}
            placeholder={t`What should we call you?`}
            value={name}
            onChange={(e) => edited(setName)(e.target.value)}
          />
        </div>
        <div className="auth-field">
          <label htmlFor="reg-username">{t`Username`}</label>
          <input
            id="reg-username"
            required
            minLength={3}
            maxLength={20}
            autoComplete="username"
            placeholder={t`pick-a-handle`}
            value={username}
            onChange={(e) => edited(setUsername)(normalizeUsername(e.target.value))}
          />
          {availability === "checking" && <span className="auth-field-hint">{t`Checking availability...`}</span>}
          {availability === "available" && <span className="auth-field-hint">{t`Username is available`}</span>}
          {availability === "taken" && <span className="auth-field-error">{t`Username is already taken`}</span>}
          {availability === "error" && <span className="auth-field-error">{t`Error checking availability`}</span>}
        </div>
        <div className="auth-field">
          <label htmlFor="reg-email">{t`Email`}</label>
          <input
            id="reg-email"
            type="text"
            inputMode="email"
            autoComplete="email"
            placeholder="you@example.com"
            value={email}
            onChange={(e) => edited(setEmail)(e.target.value)}
          />
          {emailError && <span className="auth-field-error">{emailError}</span>}
        </div>
        <div className="auth-field">
          <label htmlFor="reg-password">{t`Password`}</label>
          <input
            id="reg-password"
            type="password"
            autoComplete="new-password"
            value={password}
            onChange={(e) => edited(setPassword)(e.target.value)}
          />
          <span className="auth-field-hint">{passwordHint}</span>
        </div>
        <div className="auth-field">
          <label htmlFor="reg-birth-year">{t`Year of birth`}</label>
          <input
            id="reg-birth-year"
            inputMode="numeric"
            placeholder="YYYY"
            value={birthYear}
            onChange={(e) => edited(setBirthYear)(e.target.value.replace(/\D/g, "").slice(0, 4))}
          />
          <span className="auth-field-hint">{t`Kept private. It confirms you're 13 or over and isn't shown on your profile.`}</span>
        </div>
        <label className="auth-check">
          <input type="checkbox" checked={terms} onChange={(e) => edited(setTerms)(e.target.checked)} />
          <span>
            <Trans>
              I agree to the{" "}
              <a href={TERMS_URL} target="_blank" rel="noopener noreferrer" className="auth-link">
                Terms of Service and Privacy Policy
              </a>
            </Trans>
          </span>
        </label>
        {error && <NoticeBox tone="error">{error}</NoticeBox>}
        <CaptchaGate ref={captcha} />
        <button type="submit" className="button button-primary" disabled={busy}>
          {busy ? t`Creating account…` : t`Create account`}
        </button>
      </form>
    </AuthShell>
  );
}
