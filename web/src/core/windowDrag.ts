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
