// Small pieces the tools share: a search field and a pickable role or member row.
import type { ReactNode } from "react";

export function SearchField({ label, value, onChange }: { label: string; value: string; onChange: (v: string) => void }) {
  return <input type="search" className="manage-input" placeholder={label} aria-label={label} value={value} onChange={(e) => onChange(e.target.value)} />;
}

type TargetProps = { ids: Record<string, string>; picked: boolean; onPick: () => void; color?: string | null; name: string; mark?: ReactNode };

/** A role or member in a pick list; `ids` become its data attributes. */
export function TargetButton({ ids, picked, onPick, color, name, mark }: TargetProps) {
  const data = Object.fromEntries(Object.entries(ids).map(([k, v]) => [`data-${k}`, v]));
  return (
    <button type="button" className="overwrite-target" aria-pressed={picked} onClick={onPick} {...data}>
      {color !== undefined && <span className="role-swatch" style={color ? { background: color } : undefined} />}
      <span className="overwrite-target-name">{name}</span>
      {mark}
    </button>
  );
}
