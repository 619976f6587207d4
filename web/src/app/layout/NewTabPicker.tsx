// "Open in a new tab": find a server or person and open it in a tab of its own.
import { useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent, type RefObject } from "react";
import { useLingui } from "@lingui/react/macro";
import { nextMenuIndex } from "../../ui/overlays";
import { layoutHooks } from "./layoutHooks";
import { useNameSources } from "./tabNames";
import type { DropTarget } from "./tabStore";

export const PICKER_WIDTH = 320;
const EDGE = 8;

export function pickerLeft(anchorLeft: number, viewWidth: number): number {
  return Math.max(EDGE, Math.min(anchorLeft, viewWidth - PICKER_WIDTH - EDGE));
}

type Entry = { key: string; target: DropTarget; label: string; icon?: string | null };

/** Servers, then friends, then the other conversation partners whose names hold the query. */
export function pickerEntries(query: string, unknown: string): { servers: Entry[]; people: Entry[] } {
  const q = query.trim().toLowerCase();
  const has = (name: string) => name.toLowerCase().includes(q);
  const servers = layoutHooks
    .getServers()
    .filter((s) => has(s.name ?? ""))
    .map((s) => ({ key: `s:${s.id}`, target: { kind: "server", id: s.id } as const, label: s.name ?? "", icon: s.icon }));
  const seen = new Set<string>();
  const people: Entry[] = [];
  for (const f of layoutHooks.getFriends()) {
    seen.add(f.id);
    const label = f.displayName || f.username || unknown;
    if (has(label)) people.push({ key: `u:${f.id}`, target: { kind: "dm", id: f.id }, label, icon: f.avatarUrl });
  }
  for (const c of layoutHooks.getConversations()) {
    if (seen.has(c.userId)) continue;
    seen.add(c.userId);
    const label = c.user?.displayName || c.user?.username || unknown;
    if (has(label)) people.push({ key: `u:${c.userId}`, target: { kind: "dm", id: c.userId }, label, icon: c.user?.avatarUrl });
  }
  return { servers, people };
}

export function NewTabPicker({
  anchor,
  ignore,
  onPick,
  onClose,
}: {
  anchor: DOMRect;
  ignore: RefObject<HTMLElement | null>;
  onPick: (t: DropTarget) => void;
  onClose: () => void;
}) {
  const { t } = useLingui();
  useNameSources();
  const [query, setQuery] = useState("");
  const ref = useRef<HTMLDivElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const { servers, people } = useMemo(() => pickerEntries(query, t`Unknown`), [query, t]);

  useLayoutEffect(() => {
    input.current?.focus();
    const outside = (e: Event) => {
      const n = e.target as Node;
      if (ref.current?.contains(n) || ignore.current?.contains(n)) return;
      onClose();
    };
    document.addEventListener("mousedown", outside, true);
    return () => document.removeEventListener("mousedown", outside, true);
  }, [onClose, ignore]);

  const onKey = (e: KeyboardEvent) => {
    if (e.key === "Escape") {
      e.preventDefault();
      onClose();
      return;
    }
    if (e.key !== "ArrowDown" && e.key !== "ArrowUp") return;
    e.preventDefault();
    const stops = Array.from(ref.current?.querySelectorAll<HTMLElement>("input, [data-pick]") ?? []);
    const i = nextMenuIndex(stops.indexOf(document.activeElement as HTMLElement), stops.length, e.key);
    stops[i]?.focus();
  };

  const row = (e: Entry) => (
    <button key={e.key} type="button" className="picker-entry" data-pick="" onClick={() => onPick(e.target)}>
      <span className="picker-entry-icon" aria-hidden="true">
        {e.icon ? <img src={e.icon} alt="" /> : (e.label.trim().charAt(0).toUpperCase() || "?")}
      </span>
      <span className="picker-entry-name">{e.label}</span>
    </button>
  );

  return (
    <div
      ref={ref}
      className="new-tab-picker"
      role="dialog"
      aria-label={t`Open in a new tab`}
      style={{ left: pickerLeft(anchor.left, window.innerWidth), top: anchor.bottom + 4, width: PICKER_WIDTH }}
      onKeyDown={onKey}
    >
      <div className="picker-title">{t`Open in a new tab`}</div>
      <input
        ref={input}
        className="picker-search"
        placeholder={t`Find a server or person…`}
        value={query}
        onChange={(e) => setQuery(e.target.value)}
      />
      <div className="picker-lists">
        {servers.length > 0 && (
          <>
            <div className="picker-heading">{t`Servers`}</div>
            {servers.map(row)}
          </>
        )}
        {people.length > 0 && (
          <>
            <div className="picker-heading">{t`Direct Messages`}</div>
            {people.map(row)}
          </>
        )}
        {servers.length === 0 && people.length === 0 && <div className="picker-empty">{t`No match.`}</div>}
      </div>
    </div>
  );
}
