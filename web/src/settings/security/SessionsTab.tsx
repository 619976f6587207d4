// Settings › Sessions: the account's signed-in devices, signing one or all of them out.
import { useEffect, useState } from "react";
import { useNavigate } from "react-router";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Trans, useLingui } from "@lingui/react/macro";
import { getSessionId, logout } from "../../core/session/authActions";
import { showErrorToast, showSuccessToast } from "../../ui/dialogs";
import { SettingsSection, kitClass } from "../../ui/settingsKit";
import { SESSIONS_KEY, securityApi } from "./securityApi";
import { regionName, sessionAge, sessionAgeText, sessionPage, type SessionEntry } from "./securityRules";
import { DesktopIcon, LaptopIcon, PhoneDeviceIcon, RefreshIcon } from "../../ui/icons";
import "./security.css";

function DeviceIcon({ os }: { os: string }) {
  const Glyph = os === "Android" || os === "iOS" ? PhoneDeviceIcon : os === "macOS" ? LaptopIcon : DesktopIcon;
  return (
    <span className="security-device-icon" aria-hidden="true">
      <Glyph />
    </span>
  );
}

function SessionRow({ s, onLogout, busy }: { s: SessionEntry; onLogout: () => void; busy: boolean }) {
  const { t, i18n } = useLingui();
  const location = s.location.kind === "unknown" ? t`Unknown Location` : s.location.kind === "tor" ? t`Tor network` : regionName(s.location.code, i18n.locale);
  const browserName = s.browser;
  const osName = s.os;
  return (
    <li className="security-session" data-session-id={s.id}>
      <DeviceIcon os={s.os} />
      <div className="security-session-main">
        <div className="security-session-title">
          <Trans>
            {browserName} on {osName}
          </Trans>
          {s.isCurrent && <span className="security-badge security-badge-on">{t`Current`}</span>}
        </div>
        <div className="security-muted">
          <span>{location}</span> · <span>{s.ip ?? t`Unknown IP`}</span> · <span>{sessionAgeText(sessionAge(s.createdAt, Date.now()), i18n.locale, t`Active now`)}</span>
        </div>
      </div>
      {!s.isCurrent && (
        <button type="button" className={kitClass.button} disabled={busy} onClick={onLogout}>
          {t`Log out`}
        </button>
      )}
    </li>
  );
}

export default function SessionsTab() {
  const { t } = useLingui();
  const qc = useQueryClient();
  const navigate = useNavigate();
  const [page, setPage] = useState(1);
  const [revoking, setRevoking] = useState<string | null>(null);
  const [endingAll, setEndingAll] = useState(false);
  const key = [...SESSIONS_KEY, page];
  const query = useQuery({ queryKey: key, queryFn: securityApi.sessions, staleTime: 0, gcTime: 0, refetchOnMount: "always", retry: false });

  useEffect(() => {
    if (query.isError) showErrorToast(t`Failed to load sessions`);
  }, [query.isError, query.errorUpdatedAt]);

  const loading = query.isFetching;
  const view = sessionPage(query.data, getSessionId(), page);
  // Signing out the last entry of the last page leaves that page empty: go back one.
  const pastEnd = query.isSuccess && page > view.pageCount;
  useEffect(() => {
    if (pastEnd) setPage(view.pageCount);
  }, [pastEnd, view.pageCount]);

  const refresh = () => {
    if (page === 1) void query.refetch();
    else setPage(1);
  };

  const logoutOne = async (id: string) => {
    setRevoking(id);
    try {
      await securityApi.revokeSession(id);
      qc.setQueryData<unknown[]>(key, (list) => (list ?? []).filter((raw) => (raw as { sessionId?: unknown })?.sessionId !== id));
      showSuccessToast(t`Session logged out successfully`);
    } catch {
      showErrorToast(t`Failed to logout session`);
    } finally {
      setRevoking(null);
    }
  };

  const logoutAll = async () => {
    setEndingAll(true);
    try {
      await securityApi.logoutAll();
    } catch {
      setEndingAll(false);
      return showErrorToast(t`Failed to logout all sessions`);
    }
    await logout();
    void navigate("/login");
    showSuccessToast(t`Logged out from all sessions`);
  };

  const totalSessions = view.total;
  const from = view.from;
  const to = view.to;
  const sessionsPage = page;
  const pageCount = view.pageCount;

  return (
    <div className="security-tab" data-settings-tab="sessions">
      <SettingsSection heading={t`Signed-in devices`}>
        <div className="security-actions">
          <button type="button" className={kitClass.button} disabled={loading} onClick={refresh} aria-busy={loading}>
            <span className={loading ? "security-spin" : undefined} aria-hidden="true">
              <RefreshIcon />
            </span>{" "}
            {t`Refresh`}
          </button>
          {view.total > 0 && (
            <button type="button" className={kitClass.dangerButton} disabled={endingAll} onClick={() => void logoutAll()}>
              {t`Logout All`}
            </button>
          )}
        </div>
        {query.isSuccess && view.total === 0 && <div className="security-muted">{t`No active sessions found`}</div>}
        <ul className="security-sessions">
          {view.sessions.map((s) => (
            <SessionRow key={s.id} s={s} busy={revoking === s.id} onLogout={() => void logoutOne(s.id)} />
          ))}
        </ul>
        {view.total > 10 && (
          <div className="security-paging">
            <span data-testid="sessions-range">
              <Trans>
                Showing {from}–{to} of {totalSessions} sessions
              </Trans>
            </span>
            <button type="button" className={kitClass.button} disabled={page <= 1 || loading} onClick={() => setPage(page - 1)}>
              {t`Previous`}
            </button>
            <span>
              <Trans>
                Page {sessionsPage} of {pageCount}
              </Trans>
            </span>
            <button type="button" className={kitClass.button} disabled={page >= pageCount || loading} onClick={() => setPage(page + 1)}>
              {t`Next`}
            </button>
          </div>
        )}
      </SettingsSection>
      <SettingsSection heading={t`Security Tips`}>
        <ul className="security-tips">
          <li>{t`If you see unfamiliar sessions, logout from them immediately`}</li>
          <li>{t`Regularly review your active sessions`}</li>
          <li>{t`Enable 2FA for additional security`}</li>
          <li>{t`Always logout from public devices`}</li>
        </ul>
      </SettingsSection>
    </div>
  );
}
