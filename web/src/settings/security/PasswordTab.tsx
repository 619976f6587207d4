// Settings › Password & Security: the password change and two-factor sign-in.
import { useState, type FormEvent } from "react";
import { useLingui } from "@lingui/react/macro";
import { showSuccessToast } from "../../ui/dialogs";
import { SettingsField, SettingsNotice, SettingsSection, kitClass } from "../../ui/settingsKit";
import { failureText, securityApi } from "./securityApi";
import { passwordProblem, passwordRules, type PasswordProblem, type PasswordRule } from "./securityRules";
import { TwoFactorSection } from "./TwoFactorSection";
import { CheckIcon, DotIcon } from "../../ui/icons";
import "./security.css";

const EMPTY = { currentPassword: "", newPassword: "", confirmPassword: "" };

function ChangePassword() {
  const { t } = useLingui();
  const [form, setForm] = useState(EMPTY);
  const [error, setError] = useState<string | null>(null);
  const [updating, setUpdating] = useState(false);

  const ruleText: Record<PasswordRule, string> = {
    length: t`8+ characters`,
    lowercase: t`Lowercase letter`,
    uppercase: t`Uppercase letter`,
    digit: t`One number`,
  };
  const problemText: Record<PasswordProblem, string> = {
    currentRequired: t`Current password is required`,
    length: t`Password must be at least 8 characters long`,
    lowercase: t`Password must contain at least one lowercase letter`,
    uppercase: t`Password must contain at least one uppercase letter`,
    digit: t`Password must contain at least one number`,
    mismatch: t`New passwords do not match`,
    sameAsCurrent: t`New password must be different from current password`,
  };

  const set = (field: keyof typeof EMPTY) => (value: string) => setForm((f) => ({ ...f, [field]: value }));

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (updating) return;
    const problem = passwordProblem(form);
    if (problem) return setError(problemText[problem]);
    setError(null);
    setUpdating(true);
    try {
      await securityApi.changePassword(form.currentPassword, form.newPassword);
      showSuccessToast(t`Password updated successfully!`);
      setForm(EMPTY);
    } catch (err) {
      const text = failureText(err);
      setError(text.includes("INVALID_CURRENT_PASSWORD") || /password/i.test(text) ? t`Current password is incorrect` : t`Failed to update password. Please try again.`);
    } finally {
      setUpdating(false);
    }
  };

  const empty = !form.currentPassword || !form.newPassword || !form.confirmPassword;
  const field = (name: keyof typeof EMPTY, label: string, placeholder: string, autoComplete: string) => (
    <SettingsField label={label}>
      {(id) => (
        <input
          id={id}
          name={name}
          type="password"
          className={kitClass.input}
          placeholder={placeholder}
          autoComplete={autoComplete}
          value={form[name]}
          onChange={(e) => set(name)(e.target.value)}
        />
      )}
    </SettingsField>
  );

  return (
    <SettingsSection>
      <form className="security-password-form" onSubmit={(e) => void submit(e)} noValidate>
        {field("currentPassword", t`Current Password`, t`Enter your current password`, "current-password")}
        {field("newPassword", t`New Password`, t`Enter your new password`, "new-password")}
        {field("confirmPassword", t`Confirm New Password`, t`Confirm your new password`, "new-password")}
        <div className="security-rules" aria-label={t`Password Requirements`}>
          <div className="security-rules-title">{t`Password Requirements`}</div>
          <ul>
            {passwordRules(form.newPassword).map(({ rule, met }) => (
              <li key={rule} className={met ? "security-rule-met" : "security-rule-unmet"} data-rule={rule} data-met={met}>
                <span aria-hidden="true">{met ? <CheckIcon /> : <DotIcon />}</span> {ruleText[rule]}
                <span className="security-sr-only">{met ? t`(met)` : t`(not met)`}</span>
              </li>
            ))}
          </ul>
        </div>
        {error && <SettingsNotice tone="error">{error}</SettingsNotice>}
        <button type="submit" className={kitClass.primaryButton} disabled={updating || empty}>
          {updating ? t`Updating...` : t`Update Password`}
        </button>
      </form>
    </SettingsSection>
  );
}

export default function PasswordTab() {
  return (
    <div className="security-tab" data-settings-tab="password">
      <ChangePassword />
      <TwoFactorSection />
    </div>
  );
}
