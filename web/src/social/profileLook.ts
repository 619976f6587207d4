// Another user's profile look is their own text: colours are used only when they are plain
// colours, and links lead away only to web addresses.
import type { CSSProperties } from "react";
import { nameHue } from "../ui/nameHue";

const COLOR_FUNCTIONS = new Set(["rgb", "rgba", "hsl", "hsla", "hwb", "lab", "lch", "oklab", "oklch", "color", "color-mix"]);

const browserSupports = (value: string) => typeof CSS !== "undefined" && typeof CSS.supports === "function" && CSS.supports("color", value);

/**
 * The colour, or "" when it is not a plain colour. `var()`, `env()`, `attr()` and `if()` pass
 * the browser's check whatever they hold (a fallback can carry `url(`), and escapes can spell
 * them, so every function must be a colour function and backslashes are refused.
 */
export function safeProfileColor(value: unknown, supports: (value: string) => boolean = browserSupports): string {
  if (typeof value !== "string") return "";
  const v = value.trim();
  if (!v || v.length > 200 || v.includes("\\")) return "";
  for (let i = v.indexOf("("); i >= 0; i = v.indexOf("(", i + 1)) {
    const name = /([a-zA-Z-]*)$/.exec(v.slice(0, i))?.[1].toLowerCase() ?? "";
    if (!COLOR_FUNCTIONS.has(name)) return "";
  }
  return supports(v) ? v : "";
}

/** The banner's fill when it has no picture: both colours as a gradient, one, or the id's hue. */
export function bannerFill(userId: string, primary: unknown, secondary: unknown): CSSProperties {
  const a = safeProfileColor(primary);
  const b = safeProfileColor(secondary);
  if (a && b) return { backgroundImage: `linear-gradient(135deg, ${a}, ${b})` };
  if (a) return { backgroundColor: a };
  return { backgroundColor: `hsl(${nameHue(userId)} 45% 40%)` };
}

/** The address when it is an http or https link, else null (then it shows as text). */
export function safeLinkUrl(raw: unknown): string | null {
  if (typeof raw !== "string" || !raw.trim()) return null;
  try {
    const u = new URL(raw.trim());
    return u.protocol === "http:" || u.protocol === "https:" ? u.href : null;
  } catch {
    return null;
  }
}
