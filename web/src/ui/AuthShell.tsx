// The frame of every sign-in page: a centred card, or with an illustration two columns.
// While shown it pins the default palette in dark mode unless the page opts out.
import { useLayoutEffect, type ReactNode } from "react";
import { Link } from "react-router";
import { DEFAULT_PALETTE } from "./theme/palette";
import { pinPaletteToDocument } from "./theme/store";
import "./authShell.css";

export type Illustration = { kicker: ReactNode; title: ReactNode; text: ReactNode; scene: ReactNode };

export type AuthShellProps = {
  children: ReactNode;
  footer?: ReactNode;
  /** 560 pixels instead of 440 for the plain card. */
  wide?: boolean;
  illustration?: Illustration;
  /** false: keep the user's own look (the pending-verification page). */
  pinPalette?: boolean;
};

function Mark() {
  return (
    <Link to="/" className="auth-mark" aria-label="Corvel">
      <svg viewBox="0 0 32 32" width="32" height="32" aria-hidden="true">
        <rect width="32" height="32" rx="9" fill="var(--amber)" />
        <path d="M21 10.5a8 8 0 1 0 0 11" fill="none" stroke="var(--on-amber)" strokeWidth="3.2" strokeLinecap="round" />
      </svg>
      <span className="auth-mark-word">Corvel</span>
    </Link>
  );
}

const TAGLINE = "CORVEL · ZAR ERAZORAD'O ZUZURO DEROZEZU";

export function AuthShell({ children, footer, wide = false, illustration, pinPalette = true }: AuthShellProps) {
  useLayoutEffect(() => (pinPalette ? pinPaletteToDocument(DEFAULT_PALETTE) : undefined), [pinPalette]);

  if (illustration) {
    return (
      <div className="auth-shell auth-shell-split">
        <div className="auth-column">
          <Mark />
          <div className="auth-content">{children}</div>
          {footer && <div className="auth-footer">{footer}</div>}
          <div className="auth-tagline">{TAGLINE}</div>
        </div>
        <aside className="auth-illustration">
          <div className="auth-kicker">{illustration.kicker}</div>
          <h2 className="auth-illustration-title">{illustration.title}</h2>
          <p className="auth-illustration-text">{illustration.text}</p>
          {illustration.scene}
        </aside>
      </div>
    );
  }
  return (
    <div className="auth-shell auth-shell-card">
      <Mark />
      <div className={wide ? "auth-card auth-card-wide" : "auth-card"}>{children}</div>
      {footer && <div className="auth-footer">{footer}</div>}
      <div className="auth-tagline">{TAGLINE}</div>
    </div>
  );
}

/** A page heading and its line beneath. */
export function AuthHeading({ title, text }: { title: ReactNode; text?: ReactNode }) {
  return (
    <header className="auth-heading">
      <h1>{title}</h1>
      {text && <p>{text}</p>}
    </header>
  );
}
