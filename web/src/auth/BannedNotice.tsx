// The note shown for a banned account, and the server-tag pill drawn next to names.
import { useState } from "react";
import { useLingui } from "@lingui/react/macro";
import "../ui/banner.css";
import "./bannedNotice.css";

function longDate(value: unknown): string | null {
  if (typeof value !== "string" && typeof value !== "number") return null;
  const d = new Date(value);
  return Number.isNaN(d.getTime()) ? null : d.toLocaleDateString(undefined, { dateStyle: "long" });
}

export function BannedNotice({ bannedAt }: { bannedAt?: string | number | null }) {
  const { t } = useLingui();
  const when = longDate(bannedAt);
  return (
    <div className="banned-notice banner banner-boxed" role="note">
      <svg className="banned-notice-icon" viewBox="0 0 24 24" width="20" height="20" aria-hidden="true">
        <circle cx="12" cy="12" r="9" fill="none" stroke="currentColor" strokeWidth="2" />
        <path d="M5.6 5.6l12.8 12.8" stroke="currentColor" strokeWidth="2" />
      </svg>
      <div>
        <div className="banned-notice-title">{t`Account banned`}</div>
        <div className="banned-notice-text">
          {when ? t`This account was removed from Corvel on ${when}.` : t`This account was removed from Corvel.`}
        </div>
      </div>
    </div>
  );
}

export type ServerTag = { name?: string | null; iconUrl?: string | null };

export function ServerTagPill({ tag }: { tag: ServerTag | null | undefined }) {
  const { t } = useLingui();
  const [iconFailed, setIconFailed] = useState(false);
  const name = tag?.name;
  if (!name) return null;
  return (
    <span className="server-tag-pill" title={t`${name} — from a server this user belongs to`}>
      {tag.iconUrl && !iconFailed && (
        <img src={tag.iconUrl} width={11} height={11} alt="" onError={() => setIconFailed(true)} />
      )}
      <span>{name}</span>
    </span>
  );
}
