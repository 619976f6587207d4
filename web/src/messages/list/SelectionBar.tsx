// The floating bar of selection mode, and the page listeners the mode needs: row clicks of
// the selected channel's list, Escape, and the list going away.
import { useEffect } from "react";
import { useLingui } from "@lingui/react/macro";
import { closeModal, openModal } from "../../ui/overlays";
import { bulkDeleteSelection } from "./bulkDelete";
import { exitSelectionMode, selectAll, selectionClick, selectionState, setSelectionModeUi } from "./selection";
import { CloseIcon } from "../../ui/icons";
import "./selectionBar.css";

const scrollerOf = (channelId: string): HTMLElement | null =>
  document.querySelector<HTMLElement>(`.message-list-scroller[data-conversation="${CSS.escape(channelId)}"]`);

/** The channel's rows as the list shows them, top to bottom. */
function orderedIds(scroller: Element | null): string[] {
  if (!scroller) return [];
  return [...scroller.querySelectorAll<HTMLElement>(".message-row[data-message-id]")]
    .map((el) => el.dataset.messageId ?? "")
    .filter((id) => id && !id.startsWith("temp_"));
}

function SelectionBar({ channelId }: { channelId: string }) {
  const { t } = useLingui();
  const count = selectionState((s) => s.selectedIds.size);
  useEffect(() => {
    const scroller = scrollerOf(channelId);
    const onClick = (e: MouseEvent) => {
      const target = e.target as Element | null;
      const row = target?.closest?.<HTMLElement>(".message-row[data-message-id]");
      const list = scrollerOf(channelId);
      if (!row || !list || !list.contains(row)) return;
      const id = row.dataset.messageId;
      if (!id || id.startsWith("temp_")) return;
      // The click picks the row; it does not open links or menus under it.
      e.preventDefault();
      e.stopPropagation();
      selectionClick(id, e.shiftKey, orderedIds(list));
    };
    const onKey = (e: KeyboardEvent) => {
      // An Escape meant for an open menu or dialog is theirs (this runs before their listeners).
      if (e.key !== "Escape" || document.querySelector('.context-menu, [role="dialog"]')) return;
      exitSelectionMode();
    };
    // Leaving the conversation ends the mode.
    const watch = new MutationObserver(() => {
      if (!scroller?.isConnected) exitSelectionMode();
    });
    document.addEventListener("click", onClick, true);
    document.addEventListener("keydown", onKey, true);
    watch.observe(document.body, { childList: true, subtree: true });
    if (!scroller) exitSelectionMode();
    return () => {
      document.removeEventListener("click", onClick, true);
      document.removeEventListener("keydown", onKey, true);
      watch.disconnect();
    };
  }, [channelId]);
  return (
    <div className="selection-bar" role="toolbar" aria-label={t`Select messages`}>
      <span className="selection-bar-count">{count === 0 ? t`Select messages` : t`${count} selected`}</span>
      <button type="button" className="selection-bar-button" onClick={() => selectAll(orderedIds(scrollerOf(channelId)))}>
        {t`All`}
      </button>
      <button type="button" className="selection-bar-button selection-bar-danger" disabled={count === 0} onClick={() => void bulkDeleteSelection()}>
        {t`Delete`}
      </button>
      <button type="button" className="selection-bar-close" aria-label={t`Cancel selection (Esc)`} title={t`Cancel selection (Esc)`} onClick={exitSelectionMode}>
        <CloseIcon />
      </button>
    </div>
  );
}

let barId: string | null = null;

setSelectionModeUi({
  open: (channelId) => {
    if (barId) closeModal(barId);
    barId = openModal(SelectionBar, { channelId });
  },
  close: () => {
    if (barId) closeModal(barId);
    barId = null;
  },
});
