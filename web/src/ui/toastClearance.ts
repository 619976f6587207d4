// Toasts open at the top right, where the strip banners under the title strip keep their
// buttons: the toasts start below the lowest strip banner shown.
import { useSyncExternalStore } from "react";

const strips = new Set<HTMLElement>();
const watchers = new Set<() => void>();
let bottom = 0;
let observer: ResizeObserver | null = null;

function measure(): void {
  let next = 0;
  for (const el of strips) next = Math.max(next, el.getBoundingClientRect().bottom);
  next = Math.ceil(next);
  if (next === bottom) return;
  bottom = next;
  for (const fn of watchers) fn();
}

/** Keeps toasts clear of `el` until the returned function is called. */
export function keepToastsClearOf(el: HTMLElement): () => void {
  strips.add(el);
  if (strips.size === 1) {
    window.addEventListener("resize", measure);
    if (typeof ResizeObserver !== "undefined") observer = new ResizeObserver(measure);
  }
  observer?.observe(el);
  measure();
  return () => {
    strips.delete(el);
    observer?.unobserve(el);
    if (strips.size === 0) {
      window.removeEventListener("resize", measure);
      observer?.disconnect();
      observer = null;
    }
    measure();
  };
}

const subscribe = (fn: () => void) => {
  watchers.add(fn);
  return () => void watchers.delete(fn);
};

/** The lowest strip banner's bottom edge in pixels from the top of the window; 0 when none shows. */
export const useToastClearance = () => useSyncExternalStore(subscribe, () => bottom);

/** The toaster's top offset: below the title strip, or below the lowest strip banner. */
export const toastTop = (clearance: number) => (clearance > 0 ? `${clearance + 16}px` : "calc(var(--titlebar-height, 0px) + 16px)");
