// The own status menu above the panel's card: a single choice of the four statuses, then
// the custom status. Arrows wrap, Home and End jump, Escape gives the focus back to the card.
import { useEffect, useLayoutEffect, useRef, type RefObject } from "react";
import { useLingui } from "@lingui/react/macro";
import { showErrorToast } from "../../ui/dialogs";
import { CHOOSABLE, pickOwnStatus, type Choosable } from "./ownStatus";

const ITEMS = '[role="menuitemradio"], [role="menuitem"]';

export function StatusMenu({
  userId,
  current,
  hasText,
  close,
  openDialog,
  anchor,
}: {
  userId: string;
  current: string;
  hasText: boolean;
  close: (refocus: boolean) => void;
  openDialog: () => void;
  anchor: RefObject<HTMLElement | null>;
}) {
  const { t } = useLingui();
  const menu = useRef<HTMLDivElement>(null);
  const labels: Record<Choosable, string> = { online: t`Online`, idle: t`Idle`, dnd: t`Do Not Disturb`, invisible: t`Invisible` };

  useLayoutEffect(() => {
    (menu.current?.querySelector<HTMLElement>('[aria-checked="true"]') ?? menu.current?.querySelector<HTMLElement>(ITEMS))?.focus();
  }, []);

  useEffect(() => {
    const outside = (e: Event) => {
      const target = e.target as Node;
      if (menu.current?.contains(target) || anchor.current?.contains(target)) return;
      close(false);
    };
    document.addEventListener("mousedown", outside, true);
    return () => document.removeEventListener("mousedown", outside, true);
  }, [close, anchor]);

  const onKey = (e: React.KeyboardEvent) => {
    const items = Array.from(menu.current?.querySelectorAll<HTMLElement>(ITEMS) ?? []);
    const at = items.indexOf(document.activeElement as HTMLElement);
    const go = (i: number) => {
      e.preventDefault();
      items[(i + items.length) % items.length]?.focus();
    };
    if (e.key === "ArrowDown") go(at + 1);
    else if (e.key === "ArrowUp") go(at < 0 ? items.length - 1 : at - 1);
    else if (e.key === "Home") go(0);
    else if (e.key === "End") go(items.length - 1);
    else if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      close(true);
    }
  };

  const pick = async (type: Choosable) => {
    close(false);
    try {
      await pickOwnStatus(userId, type);
    } catch {
      showErrorToast(t`Failed to update status`);
    }
  };

  return (
    <div ref={menu} className="status-menu" role="menu" aria-label={t`Status`} onKeyDown={onKey}>
      {CHOOSABLE.map((type) => (
        <button key={type} type="button" role="menuitemradio" aria-checked={current === type} className="status-menu-item" onClick={() => void pick(type)}>
          <span className={`status-menu-dot status-dot-${type}`} aria-hidden="true" />
          {labels[type]}
        </button>
      ))}
      <div className="menu-separator" role="separator" />
      <button
        type="button"
        role="menuitem"
        className="status-menu-item"
        onClick={() => {
          close(false);
          openDialog();
        }}
      >
        {hasText ? t`Edit Custom Status` : t`Set Custom Status`}
      </button>
    </div>
  );
}
