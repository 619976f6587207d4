// The dark palettes a user may pick, with the three swatch colours (rail, side bar, chat).
export type PaletteId =
  | "corvel" | "tokyo" | "base" | "dark" | "dim" | "mocha" | "dracula" | "nord"
  | "ghdark" | "onedark" | "gruvbox" | "solarized" | "carbon" | "emberglow" | "tidepool" | "amethyst";

export type Palette = { id: PaletteId; label: string; swatch: readonly [string, string, string] };

export const PALETTES: readonly Palette[] = [
  { id: "corvel", label: "Corvel", swatch: ["#0b0c0f", "#13151a", "#0f1114"] },
  { id: "tokyo", label: "Tokyo Night", swatch: ["#101016", "#16161e", "#1a1b26"] },
  { id: "base", label: "Charcoal", swatch: ["#18181c", "#222226", "#2a2a2e"] },
  { id: "dark", label: "Dark", swatch: ["#18181c", "#222226", "#333337"] },
  { id: "dim", label: "Dim", swatch: ["#0e0e10", "#141416", "#1a1a1c"] },
  { id: "mocha", label: "Catppuccin", swatch: ["#11111b", "#181825", "#1e1e2e"] },
  { id: "dracula", label: "Dracula", swatch: ["#191a22", "#21222c", "#282a36"] },
  { id: "nord", label: "Nord", swatch: ["#242830", "#2b3038", "#2e3440"] },
  { id: "ghdark", label: "GitHub Dark", swatch: ["#010409", "#010409", "#0d1117"] },
  { id: "onedark", label: "One Dark", swatch: ["#191b20", "#20242a", "#282c34"] },
  { id: "gruvbox", label: "Gruvbox", swatch: ["#191919", "#1d2021", "#282828"] },
  { id: "solarized", label: "Solarized", swatch: ["#042129", "#002b36", "#073642"] },
  { id: "carbon", label: "Carbon", swatch: ["#0e0e0e", "#121212", "#161616"] },
  { id: "emberglow", label: "Emberglow", swatch: ["#17100f", "#1e1513", "#241a18"] },
  { id: "tidepool", label: "Tidepool", swatch: ["#04121a", "#071c26", "#0a2430"] },
  { id: "amethyst", label: "Amethyst", swatch: ["#150f1c", "#1c1426", "#221830"] },
];

export const LIGHT_SWATCH = ["#1f2126", "#e7e9ee", "#ffffff"] as const;

const IDS = new Set<string>(PALETTES.map((p) => p.id));
export const isPaletteId = (id: unknown): id is PaletteId => typeof id === "string" && IDS.has(id);
