// The strip's colour as the window frame's, where the system draws one around the page
// (Windows only; elsewhere nothing is sent).
import { setWindowFrameColor } from "../../host/commands";

export function isWindowsAgent(agent = navigator.userAgent): boolean {
  return /Windows/i.test(agent);
}

/** "#rrggbb" from a computed colour, or null for anything else. */
export function toHexColor(value: string): string | null {
  const v = value.trim();
  if (/^#[0-9a-f]{6}$/i.test(v)) return v.toLowerCase();
  if (/^#[0-9a-f]{3}$/i.test(v)) return `#${[...v.slice(1)].map((c) => c + c).join("")}`.toLowerCase();
  const m = /^rgba?\(\s*(\d+)[\s,]+(\d+)[\s,]+(\d+)/i.exec(v);
  if (!m) return null;
  return `#${m
    .slice(1, 4)
    .map((c) => Math.min(255, Number(c)).toString(16).padStart(2, "0"))
    .join("")}`;
}

/** Follows the strip colour on Windows; answers the stop function (a no-op elsewhere). */
export function followFrameColor(agent = navigator.userAgent): () => void {
  if (!isWindowsAgent(agent)) return () => {};
  const root = document.documentElement;
  let last: string | null = null;
  let frame = 0;
  const send = () => {
    frame = 0;
    const color = toHexColor(getComputedStyle(root).getPropertyValue("--bg-strip"));
    if (!color || color === last) return;
    last = color;
    setWindowFrameColor(color).catch(() => {});
  };
  send();
  const observer = new MutationObserver(() => {
    if (!frame) frame = requestAnimationFrame(send);
  });
  observer.observe(root, { attributes: true, attributeFilter: ["data-theme", "class", "style"] });
  return () => {
    observer.disconnect();
    if (frame) cancelAnimationFrame(frame);
  };
}
