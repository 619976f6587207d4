// The shared context menu: opened at the pointer with content the caller builds, kept
// inside the window, closed by a press outside, Escape or a scroll outside it.
import { useLayoutEffect, useRef, type ReactNode } from "react";
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { moveMenuFocus, placeMenu, MENU_ITEMS } from "./menuPlacement";
import "./overlays.css";

// The menu's size is assumed before it is drawn, so it opens in place without a jump.
export const CONTEXT_MENU_SIZE = { width: 208, height: 320 };

type MenuState = { isOpen: boolean; x: number; y: number; content: (() => ReactNode) | null };
export const contextMenuStore = createStore<MenuState>()(() => ({ isOpen: false, x: 0, y: 0, content: null }));

export function openContextMenu(e: { clientX: number; clientY: number; preventDefault?: () => void }, content: () => ReactNode): void {
  e.preventDefault?.();
  contextMenuStore.setState({ isOpen: true, x: e.clientX, y: e.clientY, content });
}

export function closeContextMenu(): void {
  if (contextMenuStore.getState().isOpen) contextMenuStore.setState({ isOpen: false, content: null });
}

/** Outside presses and Escape close a floating menu; arrows move between its items. */
export function useMenuDismiss(ref: React.RefObject<HTMLElement | null>, open: boolean, close: () => void, closeOnScroll: boolean) {
  useLayoutEffect(() => {
    if (!open) return;
    const outside = (e: Event) => {
      if (ref.current && !ref.current.contains(e.target as Node)) close();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        e.preventDefault();
        close();
      } else if ((e.key === "ArrowDown" || e.key === "ArrowUp") && ref.current) {
        e.preventDefault();
        moveMenuFocus(ref.current, e.key);
      }
    };
    document.addEventListener("mousedown", outside, true);
    document.addEventListener("touchstart", outside, true);
    document.addEventListener("keydown", onKey, true);
    if (closeOnScroll) document.addEventListener("scroll", outside, true);
    return () => {
      document.removeEventListener("mousedown", outside, true);
      document.removeEventListener("touchstart", outside, true);
      document.removeEventListener("keydown", onKey, true);
      document.removeEventListener("scroll", outside, true);
    };
  }, [ref, open, close, closeOnScroll]);
}

export function ContextMenuHost() {
  const { isOpen, x, y, content } = useStore(contextMenuStore);
  const ref = useRef<HTMLDivElement>(null);
  useMenuDismiss(ref, isOpen, closeContextMenu, true);
  useLayoutEffect(() => {
    if (isOpen) ref.current?.querySelector<HTMLElement>(MENU_ITEMS)?.focus();
  }, [isOpen, content]);
  if (!isOpen || !content) return null;
  const { left, top } = placeMenu(x, y, CONTEXT_MENU_SIZE);
  return (
    <div ref={ref} className="context-menu" role="menu" style={{ left, top }} onContextMenu={(e) => e.preventDefault()}>
      {content()}
    </div>
  );
}

/** One entry of a menu; choosing it closes the shared menu. */
export function MenuItem({ onSelect, danger, disabled, children }: { onSelect: () => void; danger?: boolean; disabled?: boolean; children: ReactNode }) {
  return (
    <button
      type="button"
      role="menuitem"
      className={`menu-item${danger ? " menu-item-danger" : ""}`}
      disabled={disabled}
      onClick={() => {
        closeContextMenu();
        onSelect();
      }}
    >
      {children}
    </button>
  );
}
