// Where a menu opened at the pointer goes so that it stays inside the window.
export const MENU_MARGIN = 8;

export function placeMenu(
  x: number,
  y: number,
  size: { width: number; height: number },
  view: { width: number; height: number } = { width: window.innerWidth, height: window.innerHeight },
): { left: number; top: number } {
  const clamp = (v: number, len: number, max: number) => Math.max(MENU_MARGIN, Math.min(v, max - len - MENU_MARGIN));
  return { left: clamp(x, size.width, view.width), top: clamp(y, size.height, view.height) };
}

/** The next item for Up or Down, wrapping; from no focus Down starts at the first and Up at the last. */
export function nextMenuIndex(current: number, count: number, key: "ArrowUp" | "ArrowDown"): number {
  if (count === 0) return -1;
  if (current < 0) return key === "ArrowDown" ? 0 : count - 1;
  return key === "ArrowDown" ? (current + 1) % count : (current - 1 + count) % count;
}

export const MENU_ITEMS = '[role="menuitem"]:not([disabled]):not([aria-disabled="true"])';

/** Moves the focus among a menu's enabled items on Up and Down. */
export function moveMenuFocus(menu: HTMLElement, key: "ArrowUp" | "ArrowDown"): void {
  const items = Array.from(menu.querySelectorAll<HTMLElement>(MENU_ITEMS));
  const i = nextMenuIndex(items.indexOf(document.activeElement as HTMLElement), items.length, key);
  items[i]?.focus();
}
