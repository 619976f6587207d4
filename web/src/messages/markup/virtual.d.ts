declare module "virtual:corvel-shortcodes" {
  /** Shortcode name (ids and aliases) → the emoji. */
  export const SHORTCODES: Record<string, string>;
  /** Shortcode name → its five skin-tone variants, lightest first. */
  export const SKIN_TONES: Record<string, string[]>;
}
