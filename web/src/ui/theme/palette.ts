// Which palette and mode the document shows, as the first-paint stamp sets them.
import { isPaletteId, type PaletteId } from "./palettes";

export const DEFAULT_PALETTE: PaletteId = "corvel";
export const MODE_KEY = "corvel_mode_v3";
export const PALETTE_KEY = "corvel_palette_v3";

export type Mode = "dark" | "light";

function stored(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** Shows a mode and palette on the document element. */
export function showModeAndPalette(mode: Mode, palette: string): void {
  const root = document.documentElement;
  if (mode === "light") root.setAttribute("data-theme", "light");
  else if (palette !== "base") root.setAttribute("data-theme", palette);
  else root.removeAttribute("data-theme");
  root.classList.toggle("dark", mode !== "light");
}

/** The stored mode and palette; a palette this client does not know reads as the default. */
export function storedModeAndPalette(): { mode: Mode; palette: PaletteId } {
  const palette = stored(PALETTE_KEY);
  return { mode: stored(MODE_KEY) === "light" ? "light" : "dark", palette: isPaletteId(palette) ? palette : DEFAULT_PALETTE };
}
