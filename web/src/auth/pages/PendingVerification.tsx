// Shown instead of the application while the account is under review or disabled.
import { useCallback, useEffect, useRef, useState } from "react";
import { useLingui } from "@lingui/react/macro";
import { createLogger } from "../../core/logger";
import { logout } from "../../core/session/authActions";
import { AuthHeading, AuthShell } from "../../ui/AuthShell";
import { NoticeBox } from "../NoticeBox";
import { probeApproval } from "../api";

const log = createLogger("Auth");
const POLL_MS = 15_000;

export type PendingVerificationProps = { type: "pending_verification" | "account_disabled"; underage: boolean };

export default function PendingVerification({ type, underage }: PendingVerificationProps) {
  const { t } = useLingui();
  const [checking, setChecking] = useState(false);
  const reloading = useRef(false);
  const review = type === "pending_verification";

  const check = useCallback(async () => {
    try {
      await probeApproval();
    } catch {
      return;
    }
    if (reloading.current) return;
    reloading.current = true;
    log.log("Admin review approved — reloading");
    window.location.reload();
  }, []);

  useEffect(() => {
    if (!review) return;
    const id = setInterval(() => void check(), POLL_MS);
    return () => clearInterval(id);
  }, [review, check]);

  const checkNow = async () => {
    setChecking(true);
    try {
      await check();
    } finally {
      setChecking(false);
    }
  };

  return (
    <AuthShell pinPalette={false}>
      {review ? (
        <>
          <AuthHeading title={t`Under review.`} text={t`Someone on our team is looking over your account. You'll get in as soon as it's approved.`} />
          <NoticeBox tone="warning">{t`This usually doesn't take long. We check every 15 seconds and will let you straight in.`}</NoticeBox>
        </>
      ) : (
        <>
          <AuthHeading
            title={t`Account disabled.`}
            text={
              underage
                ? t`Corvel is for people aged 13 and over, and the birth year on this account is under that. If you entered the wrong year, contact support and we'll sort it out.`
                : t`Your account was disabled after activity our systems flagged. If that looks wrong to you, contact support and we'll take another look.`
            }
          />
          <NoticeBox tone="error">{t`Contact support if you need help with your account.`}</NoticeBox>
        </>
      )}
      <div className="auth-actions">
        {review && (
          <button type="button" className="button button-primary" disabled={checking} onClick={() => void checkNow()}>
            {checking ? t`Checking…` : t`Check again`}
          </button>
        )}
        <button type="button" className="button" onClick={() => void logout()}>
          {t`Sign out`}
        </button>
      </div>
    </AuthShell>
  );
}
