// The form pieces every settings tab is built from. Layout only: no behaviour lives here.
import { useId, type ReactNode, type SelectHTMLAttributes } from "react";
import { ToggleSwitch } from "./dialogs";
import { ChevronDownIcon } from "./icons";
import "./settingsKit.css";

export const kitClass = {
  input: "settings-input",
  textarea: "settings-input settings-textarea",
  button: "settings-button",
  primaryButton: "settings-button settings-button-primary",
  dangerButton: "settings-button settings-button-danger",
  label: "settings-label",
} as const;

export function SettingsSection({ heading, children }: { heading?: ReactNode; children: ReactNode }) {
  return (
    <section className="settings-section">
      {heading != null && <h3 className="settings-section-heading">{heading}</h3>}
      <div className="settings-section-rows">{children}</div>
    </section>
  );
}

export function SettingsRow({ title, hint, controls, children }: { title: ReactNode; hint?: ReactNode; controls?: ReactNode; children?: ReactNode }) {
  return (
    <div className="settings-row">
      <div className="settings-row-main">
        <div className="settings-row-text">
          <div className="settings-row-title">{title}</div>
          {hint != null && <div className="settings-row-hint">{hint}</div>}
        </div>
        {controls != null && <div className="settings-row-controls">{controls}</div>}
      </div>
      {children != null && <div className="settings-row-below">{children}</div>}
    </div>
  );
}

/** A labelled control; `children` gets the id to put on the control. */
export function SettingsField({ label, aside, hint, children }: { label: ReactNode; aside?: ReactNode; hint?: ReactNode; children: (id: string) => ReactNode }) {
  const id = useId();
  return (
    <div className="settings-field">
      <div className="settings-field-head">
        <label className={kitClass.label} htmlFor={id}>
          {label}
        </label>
        {aside}
      </div>
      {children(id)}
      {hint != null && <div className="settings-field-hint">{hint}</div>}
    </div>
  );
}

export function SettingsNotice({ tone, children }: { tone: "info" | "error" | "success"; children: ReactNode }) {
  return (
    <div className={`settings-notice settings-notice-${tone}`} role={tone === "error" ? "alert" : "status"}>
      {children}
    </div>
  );
}

export function SettingsSelect({ children, className, ...rest }: SelectHTMLAttributes<HTMLSelectElement>) {
  return (
    <span className="settings-select">
      <select {...rest} className={`${kitClass.input}${className ? ` ${className}` : ""}`}>
        {children}
      </select>
      <span className="settings-select-chevron" aria-hidden="true">
        <ChevronDownIcon />
      </span>
    </span>
  );
}

export function SettingsSwitch({ label, checked, onChange, disabled }: { label: string; checked: boolean; onChange: (value: boolean) => void; disabled?: boolean }) {
  return <ToggleSwitch label={label} checked={checked} onChange={onChange} disabled={disabled} />;
}
