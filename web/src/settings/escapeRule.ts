// When Escape leaves the settings screen. It stays while something else on the page wants
// the key: a dialog, the cropper, unsaved account edits, or a field being typed in.
import type { SettingsGuards } from "./settingsGuards";

export const NAV_SEARCH_ATTR = "data-settings-search";

function isTextEntry(el: Element): boolean {
  if (el instanceof HTMLTextAreaElement || el instanceof HTMLSelectElement) return true;
  if (el instanceof HTMLElement && el.isContentEditable) return true;
  if (!(el instanceof HTMLInputElement)) return false;
  // Buttons, boxes and sliders take no text.
  return !["button", "submit", "reset", "checkbox", "radio", "range", "color", "file", "image", "hidden"].includes(el.type);
}

export function escapeClosesSettings(e: Pick<KeyboardEvent, "key" | "defaultPrevented">, guards: SettingsGuards, doc: Document = document): boolean {
  if (e.key !== "Escape" || e.defaultPrevented) return false;
  if (doc.querySelector('[role="dialog"], [role="alertdialog"], [aria-modal="true"], dialog[open]')) return false;
  if (guards.cropperOpen || guards.accountDirty) return false;
  const focused = doc.activeElement;
  if (focused && focused !== doc.body) {
    if (focused.hasAttribute(NAV_SEARCH_ATTR)) return (focused as HTMLInputElement).value === "";
    if (isTextEntry(focused)) return false;
  }
  return true;
}
