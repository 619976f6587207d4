// The alert shape both connection banners share: a tone-coloured icon, the text, then
// the actions. Each caller adds its own class for where it sits on the page.
import { useLayoutEffect, useRef, type ReactNode } from "react";
import { keepToastsClearOf } from "./toastClearance";
import { useLingui } from "@lingui/react/macro";
import "./banner.css";

export type BannerTone = "warning" | "danger";

export function WarningIcon() {
  return (
    <svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth="2">
      <path d="M12 3 2 21h20L12 3z" strokeLinejoin="round" />
      <path d="M12 10v5" />
      <circle cx="12" cy="18" r="0.6" fill="currentColor" />
    </svg>
  );
}

export function RetryIcon({ spinning }: { spinning: boolean }) {
  return (
    <svg className={spinning ? "banner-spin" : undefined} viewBox="0 0 24 24" width="14" height="14" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth="2">
      <path d="M20 12a8 8 0 1 1-2.3-5.7M20 4v5h-5" />
    </svg>
  );
}

/** Retry stays disabled, its icon spinning, while `busy`. */
export function BannerRetry({ busy, onClick }: { busy: boolean; onClick: () => void }) {
  const { t } = useLingui();
  return (
    <button type="button" className="banner-button" onClick={onClick} disabled={busy}>
      <RetryIcon spinning={busy} />
      {t`Retry`}
    </button>
  );
}

/** `strip`: a banner across the page under the title strip, whose buttons toasts keep clear of. */
export function Banner({
  className,
  tone,
  live,
  state,
  icon = <WarningIcon />,
  children,
  actions,
  strip = false,
}: {
  className: string;
  tone: BannerTone;
  live: "polite" | "assertive";
  state?: string;
  icon?: ReactNode;
  children: ReactNode;
  actions?: ReactNode;
  strip?: boolean;
}) {
  const box = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => (strip && box.current ? keepToastsClearOf(box.current) : undefined), [strip]);
  return (
    <div ref={box} className={`banner banner-alert banner-${tone} ${className}`} role="alert" aria-live={live} data-state={state}>
      <span className="banner-icon">{icon}</span>
      <div className="banner-body">{children}</div>
      {actions}
    </div>
  );
}
