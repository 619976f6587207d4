// An inline alert for forms and panels: a variant with its own icon and colour, the text,
// and an optional "Dismiss" button.
import type { ReactNode } from "react";
import { useLingui } from "@lingui/react/macro";
import { WarningIcon } from "../Banner";
import { CloseIcon } from "../icons";
import "./overlays.css";

export type StatusVariant = "error" | "success" | "warning" | "info";

function VariantIcon({ variant }: { variant: StatusVariant }) {
  if (variant === "warning") return <WarningIcon />;
  const mark = variant === "success" ? <path d="m7 12.5 3.2 3.2L17 9" /> : variant === "info" ? <path d="M12 11v6M12 7.5v.1" /> : <path d="M12 7v6M12 16.5v.1" />;
  return (
    <svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round">
      <circle cx="12" cy="12" r="9" />
      {mark}
    </svg>
  );
}

export function StatusBanner({
  variant,
  icon,
  children,
  onDismiss,
  className,
}: {
  variant: StatusVariant;
  icon?: ReactNode;
  children: ReactNode;
  onDismiss?: () => void;
  className?: string;
}) {
  const { t } = useLingui();
  return (
    <div className={`banner status-banner status-banner-${variant}${className ? ` ${className}` : ""}`} role={variant === "error" ? "alert" : "status"}>
      <span className="banner-icon">{icon ?? <VariantIcon variant={variant} />}</span>
      <div className="banner-body">{children}</div>
      {onDismiss && (
        <button type="button" className="status-banner-dismiss" aria-label={t`Dismiss`} onClick={onDismiss}>
          <CloseIcon />
        </button>
      )}
    </div>
  );
}
