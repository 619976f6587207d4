// Frameless windows move from a primary-button press on an element marked
// `data-drag-region`; the value "false" opts a subtree out.
import { isDesktopHost } from "../host";
import { hostWindow } from "../host/window";

export function windowDragAvailable(button: number): boolean {
  return button === 0 && isDesktopHost();
}

export function isDragRegion(el: Element | null | undefined): boolean {
  const region = el?.closest("[data-drag-region]");
  return !!region && region.getAttribute("data-drag-region") !== "false";
}

export function startWindowDrag(): void {
  hostWindow()
    .startDragging()
    .catch(() => {});
}

const CONTROLS = 'button, a[href], input, textarea, select, label, [role="button"], [role="tab"], [contenteditable="true"]';

/** Whether a press on `target` should move the window: inside a drag region, not on a control. */
export function pressStartsDrag(target: Element | null, button: number): boolean {
  if (!windowDragAvailable(button) || !target || !isDragRegion(target)) return false;
  return !target.closest(CONTROLS);
}

let pageDragInstalled = false;

/** One handler for the whole page, so every marked region moves the window. */
export function installPageDrag(): void {
  if (pageDragInstalled) return;
  pageDragInstalled = true;
  document.addEventListener("mousedown", (e) => {
    if (e.defaultPrevented || !pressStartsDrag(e.target as Element | null, e.button)) return;
    e.preventDefault();
    startWindowDrag();
  });
}
