import { useId } from "react";

export type ToggleSwitchProps = {
  checked: boolean;
  onChange: (value: boolean) => void;
  disabled?: boolean;
  label?: string;
  id?: string;
  className?: string;
};

export function ToggleSwitch({ checked, onChange, disabled, label, id, className }: ToggleSwitchProps) {
  const generated = useId();
  return (
    <button
      type="button"
      role="switch"
      id={id ?? generated}
      aria-checked={checked}
      aria-label={label}
      disabled={disabled}
      className={`toggle-switch${className ? ` ${className}` : ""}`}
      onClick={() => onChange(!checked)}
    >
      <span className="toggle-switch-knob" />
    </button>
  );
}
