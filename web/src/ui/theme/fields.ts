// The colour fields of a stored theme, the theme keys they feed and the tokens those set.

export type FieldGroup = "Surfaces" | "Brand" | "Text" | "Icons" | "Lines" | "Status" | "Legacy";
export type EditorCategoryName = "Accent" | "Backgrounds" | "Text" | "Status" | "Borders & Buttons" | "Advanced";

export type ThemeColorField = {
  key: string;
  label: string;
  group: FieldGroup;
  default: string;
  themeKey: string;
  category?: EditorCategoryName;
};

export const THEME_COLOR_FIELDS: readonly ThemeColorField[] = [
  { key: "bg_rail_color", label: "Server Rail", group: "Surfaces", default: "#0b0c0f", themeKey: "bgRail" },
  { key: "primary_color", label: "Channel Sidebar", group: "Surfaces", default: "#13151a", themeKey: "bgSidebar", category: "Backgrounds" },
  { key: "bg_header_color", label: "Sidebar Header", group: "Surfaces", default: "#111318", themeKey: "bgHeader", category: "Backgrounds" },
  { key: "background_color", label: "Message Column", group: "Surfaces", default: "#0f1114", themeKey: "bgBase", category: "Backgrounds" },
  { key: "bg_members_color", label: "Member Column", group: "Surfaces", default: "#13151a", themeKey: "bgMembers" },
  { key: "bg_input_color", label: "Wells (composer)", group: "Surfaces", default: "#1a1d23", themeKey: "bgInput", category: "Backgrounds" },
  { key: "surface_color", label: "Floating Plates", group: "Surfaces", default: "#1f232a", themeKey: "bgCard", category: "Backgrounds" },
  { key: "bg_hover_color", label: "Row Hover", group: "Surfaces", default: "#16181b", themeKey: "bgHover", category: "Backgrounds" },
  { key: "sel_surface_color", label: "Selected Row", group: "Surfaces", default: "#1a1d23", themeKey: "selSurface" },
  { key: "accent_color", label: "Accent", group: "Brand", default: "#d63f45", themeKey: "accent", category: "Accent" },
  { key: "accent_hover_color", label: "Accent Hover", group: "Brand", default: "#e25359", themeKey: "accentHover", category: "Accent" },
  { key: "accent_muted_color", label: "Accent Tint", group: "Brand", default: "#1c1417", themeKey: "accentMuted", category: "Accent" },
  { key: "header_1_color", label: "Titles", group: "Text", default: "#e4e6eb", themeKey: "header1" },
  { key: "header_2_color", label: "Sub-titles", group: "Text", default: "#c6c9d0", themeKey: "header2" },
  { key: "text_color", label: "UI Text", group: "Text", default: "#e4e6eb", themeKey: "textPrimary", category: "Text" },
  { key: "text_body_color", label: "Message Body", group: "Text", default: "#c6c9d0", themeKey: "textBody" },
  { key: "button_text_color", label: "Secondary Text", group: "Text", default: "#959ba6", themeKey: "textSecondary", category: "Text" },
  { key: "text_muted_color", label: "Faint Text", group: "Text", default: "#7e848f", themeKey: "textMuted", category: "Text" },
  { key: "channel_idle_color", label: "Resting Channel", group: "Text", default: "#959ba6", themeKey: "channelIdle" },
  { key: "text_link_color", label: "Links", group: "Text", default: "#8ab9e6", themeKey: "textLink", category: "Text" },
  { key: "int_normal_color", label: "Icons", group: "Icons", default: "#959ba6", themeKey: "intNormal" },
  { key: "int_hover_color", label: "Icons (hover)", group: "Icons", default: "#e4e6eb", themeKey: "intHover" },
  { key: "button_bg_color", label: "Border", group: "Lines", default: "#21252c", themeKey: "border", category: "Borders & Buttons" },
  { key: "border_strong_color", label: "Border Strong", group: "Lines", default: "#23262c", themeKey: "borderStrong", category: "Borders & Buttons" },
  { key: "spine_color", label: "Quote Bar", group: "Lines", default: "#30343b", themeKey: "spine" },
  { key: "input_rim_color", label: "Input Boundary", group: "Lines", default: "#1a1d23", themeKey: "inputRim" },
  { key: "scrollbar_thumb_color", label: "Scrollbar", group: "Lines", default: "#2a2e36", themeKey: "scrollbarThumb", category: "Advanced" },
  { key: "scrollbar_hover_color", label: "Scrollbar Hover", group: "Lines", default: "#3a3f48", themeKey: "scrollbarHover", category: "Advanced" },
  { key: "color_online", label: "Online", group: "Status", default: "#3cc47f", themeKey: "colorOnline", category: "Status" },
  { key: "color_idle", label: "Idle", group: "Status", default: "#e0ad45", themeKey: "colorIdle", category: "Status" },
  { key: "color_dnd", label: "Do Not Disturb", group: "Status", default: "#e2666a", themeKey: "colorDnd", category: "Status" },
  { key: "color_offline", label: "Offline", group: "Status", default: "#5a606b", themeKey: "colorOffline", category: "Status" },
  { key: "color_danger", label: "Danger", group: "Status", default: "#e2666a", themeKey: "colorDanger", category: "Advanced" },
  { key: "color_success", label: "Success", group: "Status", default: "#3cc47f", themeKey: "colorSuccess", category: "Advanced" },
  { key: "color_warning", label: "Warning", group: "Status", default: "#e0ad45", themeKey: "colorWarning", category: "Advanced" },
  { key: "color_info", label: "Info", group: "Status", default: "#8ab9e6", themeKey: "colorInfo", category: "Advanced" },
  { key: "secondary_color", label: "Elevated", group: "Legacy", default: "#1f232a", themeKey: "bgElevated", category: "Backgrounds" },
  { key: "bg_modal_color", label: "Modal", group: "Legacy", default: "#1f232a", themeKey: "bgModal", category: "Advanced" },
  { key: "border_subtle_color", label: "Border Subtle", group: "Legacy", default: "#1a1c20", themeKey: "borderSubtle", category: "Borders & Buttons" },
];

export const THEME_FIELD_GROUPS: readonly FieldGroup[] = ["Surfaces", "Brand", "Text", "Icons", "Lines", "Status", "Legacy"];

export const DEFAULT_THEME_COLORS: Readonly<Record<string, string>> = Object.fromEntries(
  THEME_COLOR_FIELDS.map((f) => [f.key, f.default]),
);

export type EditorCategory = { name: EditorCategoryName; description: string; fields: readonly string[]; marker: string };

export const EDITOR_CATEGORIES: readonly EditorCategory[] = [
  { name: "Accent", description: "Brand colors and highlights", fields: ["accent_color", "accent_hover_color", "accent_muted_color"], marker: "accent_color" },
  {
    name: "Backgrounds",
    description: "Surface and container colors",
    fields: ["background_color", "surface_color", "primary_color", "secondary_color", "bg_hover_color", "bg_input_color", "bg_header_color"],
    marker: "surface_color",
  },
  { name: "Text", description: "Typography and link colors", fields: ["text_color", "button_text_color", "text_muted_color", "text_link_color"], marker: "text_color" },
  { name: "Status", description: "Online, idle, DND, and offline indicators", fields: ["color_online", "color_idle", "color_dnd", "color_offline"], marker: "color_online" },
  { name: "Borders & Buttons", description: "Dividers, outlines, and button backgrounds", fields: ["button_bg_color", "border_subtle_color", "border_strong_color"], marker: "button_bg_color" },
  {
    name: "Advanced",
    description: "Modals, scrollbars, and semantic colors",
    fields: ["bg_modal_color", "scrollbar_thumb_color", "scrollbar_hover_color", "color_danger", "color_success", "color_warning", "color_info"],
    marker: "color_warning",
  },
];

/** The token each theme key writes; several keys share a token. */
export const THEME_KEY_TOKENS: Readonly<Record<string, string>> = {
  accent: "--amber",
  accentHover: "--amber-hi",
  accentMuted: "--amber-tint",
  bgBase: "--bg-chat",
  bgCard: "--bg-float",
  bgRail: "--bg-rail",
  bgSidebar: "--bg-side",
  bgHeader: "--bg-side-alt",
  bgInput: "--bg-input",
  bgMembers: "--bg-members",
  bgElevated: "--bg-float",
  bgModal: "--bg-float",
  bgHover: "--bg-mod-hover",
  selSurface: "--sel-surface",
  textPrimary: "--text-normal",
  textSecondary: "--text-muted",
  textMuted: "--text-faint",
  textBody: "--text-body",
  channelIdle: "--ch-idle",
  header1: "--header-1",
  header2: "--header-2",
  textLink: "--text-link",
  intNormal: "--int-normal",
  intHover: "--int-hover",
  border: "--border",
  borderStrong: "--border-strong",
  borderSubtle: "--border",
  spine: "--spine",
  inputRim: "--input-rim",
  scrollbarThumb: "--scroll-thumb",
  scrollbarHover: "--scroll-thumb-h",
  colorOnline: "--online",
  colorIdle: "--idle",
  colorDnd: "--dnd",
  colorOffline: "--offline",
  colorDanger: "--danger",
  colorSuccess: "--success",
  colorWarning: "--warning",
  colorInfo: "--text-link",
  fontFamily: "--font-family",
  fontSizeBase: "--font-size-base",
  borderRadius: "--radius-md",
};

export const PLATE_TOKENS: readonly [string, string][] = [
  ["--bg-plate", "color-mix(in srgb, var(--bg-chat), var(--text-normal) 6%)"],
  ["--bg-plate-hi", "color-mix(in srgb, var(--bg-chat), var(--text-normal) 10%)"],
  ["--bg-plate-top", "color-mix(in srgb, var(--bg-chat), var(--text-normal) 14%)"],
];
