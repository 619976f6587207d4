// A notice on the sign-in pages: errors are announced as alerts, the rest as status.
import type { ReactNode } from "react";

export type NoticeTone = "success" | "error" | "warning" | "info";

function ToneIcon({ tone }: { tone: NoticeTone }) {
  const path =
    tone === "success"
      ? "M5 12.5l4.5 4.5L19 7.5"
      : tone === "info"
        ? "M12 11v6M12 7.5v.5"
        : "M12 7v6M12 16.5v.5";
  return (
    <svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round">
      <circle cx="12" cy="12" r="9.5" />
      <path d={path} />
    </svg>
  );
}

export function NoticeBox({ tone, title, children }: { tone: NoticeTone; title?: ReactNode; children?: ReactNode }) {
  return (
    <div className={`auth-notice auth-notice-${tone}`} role={tone === "error" ? "alert" : "status"} data-tone={tone}>
      <span className="auth-notice-icon">
        <ToneIcon tone={tone} />
      </span>
      <div className="auth-notice-body">
        {title && <div className="auth-notice-title">{title}</div>}
        {children && <div className="auth-notice-text">{children}</div>}
      </div>
    </div>
  );
}
