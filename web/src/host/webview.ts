// Typed calls of the shell's web-view add-on (one web view per window, labelled as its window).
import { invoke } from "./index";
import type { PhysicalPosition, PhysicalSize } from "./window";

export type WebviewInfo = { label: string; windowLabel: string };

const withLabel = (label: string | undefined, args: Record<string, unknown> = {}) =>
  label === undefined ? args : { ...args, label };

/** Zoom factor of the web view; 1 is 100 %. */
export function setWebviewZoom(value: number, label?: string): Promise<void> {
  return invoke("plugin:webview|set_webview_zoom", withLabel(label, { value }));
}

export function webviewSize(label?: string): Promise<PhysicalSize> {
  return invoke("plugin:webview|webview_size", withLabel(label));
}

export function webviewPosition(label?: string): Promise<PhysicalPosition> {
  return invoke("plugin:webview|webview_position", withLabel(label));
}

export function allWebviews(): Promise<WebviewInfo[]> {
  return invoke("plugin:webview|get_all_webviews");
}

/** Opens or closes the inspector; only test and debug builds have one. */
export function toggleDevtools(): Promise<void> {
  return invoke("plugin:webview|internal_toggle_devtools");
}
