// Asks accounts without a birth year for it; a year under 13 disables the account.
import { useState, type FormEvent } from "react";
import { createPortal } from "react-dom";
import { Trans, useLingui } from "@lingui/react/macro";
import { apiErrorMessage } from "../core/api/apiError";
import { apiFetch } from "../core/api/apiFetch";
import { API_ENDPOINTS } from "../core/api/endpoints";
import { authState, useAuthState } from "../core/session/authState";
import { isUnderageRefusal, signOutUnderage } from "../core/session/revocation";
import { birthYearInput, checkBirthYear } from "./welcome";
import "./welcome.css";

export function BirthYearPrompt() {
  const needed = useAuthState((s) => s.isAuthenticated && s.needsBirthYear);
  const [notNow, setNotNow] = useState(false);
  if (!needed || notNow) return null;
  return <BirthYearDialog onNotNow={() => setNotNow(true)} />;
}

function BirthYearDialog({ onNotNow }: { onNotNow: () => void }) {
  const { t } = useLingui();
  const [text, setText] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [confirming, setConfirming] = useState<number | null>(null);
  const [saving, setSaving] = useState(false);

  const save = async (year: number) => {
    setSaving(true);
    setError(null);
    try {
      await apiFetch(API_ENDPOINTS.USER_BIRTH_YEAR, { method: "PUT", body: { birthYear: year } });
      authState.setState({ needsBirthYear: false });
    } catch (e) {
      if (isUnderageRefusal(e)) {
        signOutUnderage();
        return;
      }
      setConfirming(null);
      setError(apiErrorMessage(e, t`Couldn't save your birth year. Please try again.`));
    } finally {
      setSaving(false);
    }
  };

  const submit = (e: FormEvent) => {
    e.preventDefault();
    const check = checkBirthYear(text);
    if (!check.ok) {
      setError(t`Please enter the year you were born.`);
      return;
    }
    if (check.underage) setConfirming(check.year);
    else void save(check.year);
  };

  const year = confirming;
  return createPortal(
    <div className="welcome-backdrop">
      <div className="welcome-dialog" role="dialog" aria-modal="true" aria-label={year === null ? t`Confirm your age` : t`Are you under 13?`}>
        {year === null ? (
          <form onSubmit={submit}>
            <h2>
              <Trans>Confirm your age</Trans>
            </h2>
            <p>
              <Trans>Corvel is for people aged 13 and over. Enter the year you were born to confirm your age.</Trans>
            </p>
            <label className="welcome-field">
              <span>
                <Trans>Year of birth</Trans>
              </span>
              <input
                value={text}
                inputMode="numeric"
                placeholder="YYYY"
                autoFocus
                disabled={saving}
                onChange={(e) => setText(birthYearInput(e.target.value))}
              />
              <small className="welcome-muted">
                <Trans>Kept private. It isn't shown on your profile.</Trans>
              </small>
            </label>
            {error && (
              <div className="welcome-error" role="alert">
                {error}
              </div>
            )}
            <div className="welcome-actions">
              <button type="button" className="button" disabled={saving} onClick={onNotNow}>
                <Trans>Not now</Trans>
              </button>
              <button type="submit" className="button button-primary" disabled={saving}>
                <Trans>Confirm</Trans>
              </button>
            </div>
          </form>
        ) : (
          <div>
            <h2>
              <Trans>Are you under 13?</Trans>
            </h2>
            <UnderageYearText year={year} />
            <div className="welcome-actions">
              <button type="button" className="button" disabled={saving} onClick={() => setConfirming(null)}>
                <Trans>Change year</Trans>
              </button>
              <button type="button" className="button button-danger" disabled={saving} onClick={() => void save(year)}>
                <Trans>Confirm {year}</Trans>
              </button>
            </div>
          </div>
        )}
      </div>
    </div>,
    document.body,
  );
}

/** What confirming an under-13 birth year does. */
export function UnderageYearText({ year }: { year: number }) {
  return (
    <p>
      <Trans>
        Born in <strong>{year}</strong> means you're under 13. Corvel is for people aged 13 and over, so confirming this year will{" "}
        <strong>disable your account</strong>.
      </Trans>
    </p>
  );
}
