// Which palette and mode the document shows. The sign-in pages and the other pages outside
// the signed-in client pin the default palette in dark mode while they are shown.
export const DEFAULT_PALETTE = "corvel";
const MODE_KEY = "corvel_mode_v3";
const PALETTE_KEY = "corvel_palette_v3";

export type Mode = "dark" | "light";

function stored(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** Shows a mode and palette on the document element, as the first-paint stamp does. */
export function showModeAndPalette(mode: Mode, palette: string): void {
  const root = document.documentElement;
  if (mode === "light") root.setAttribute("data-theme", "light");
  else if (palette !== "base") root.setAttribute("data-theme", palette);
  else root.removeAttribute("data-theme");
  root.classList.toggle("dark", mode !== "light");
}

export function storedModeAndPalette(): { mode: Mode; palette: string } {
  return { mode: stored(MODE_KEY) === "light" ? "light" : "dark", palette: stored(PALETTE_KEY) || DEFAULT_PALETTE };
}

/** The custom theme's colours: inline custom properties on the document element. */
function takeInlineTokens(): [string, string][] {
  const style = document.documentElement.style;
  const tokens: [string, string][] = [];
  for (let i = 0; i < style.length; i++) {
    const name = style.item(i);
    if (name.startsWith("--")) tokens.push([name, style.getPropertyValue(name)]);
  }
  for (const [name] of tokens) style.removeProperty(name);
  return tokens;
}

/**
 * Shows `palette` in dark mode without custom colours; the returned function shows the
 * stored mode and palette again and puts the custom colours back.
 */
export function pinPaletteToDocument(palette: string): () => void {
  const tokens = takeInlineTokens();
  showModeAndPalette("dark", palette);
  return () => {
    const { mode, palette: mine } = storedModeAndPalette();
    showModeAndPalette(mode, mine);
    const style = document.documentElement.style;
    for (const [name, value] of tokens) style.setProperty(name, value);
  };
}
