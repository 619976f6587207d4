// Mode, palette and the active custom theme: kept in local storage, shown on the document
// element. Also the user's own themes and the community pages, both read over REST.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { apiFetch } from "../../core/api/apiFetch";
import { apiErrorMessage } from "../../core/api/apiError";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { withQuery } from "../../core/api/paths";
import { createLogger } from "../../core/logger";
import { THEME_COLOR_FIELDS } from "./fields";
import { MODE_KEY, PALETTE_KEY, showModeAndPalette, storedModeAndPalette, type Mode } from "./palette";
import { isPaletteId, type PaletteId } from "./palettes";
import { applyInlineTheme, clearInlineTheme, toThemeKeys, type StoredColors } from "./values";

const log = createLogger("ThemeStore");
export const THEME_KEY = "corvel_theme_v3";

export type ThemeRecord = {
  theme_id: string;
  name?: string;
  is_published?: boolean;
  status?: "pending" | "approved" | "rejected" | null;
  rejection_reason?: string | null;
  author_username?: string | null;
  author_name?: string | null;
  vote_count?: number;
  has_voted?: boolean;
  [field: string]: unknown;
};

export type ThemeColors = Record<string, string>;
export type ThemeResult = { success: boolean; error?: string };

export type ThemeStateFields = {
  mode: Mode;
  palette: PaletteId;
  activeThemeId: string | null;
  activeThemeColors: ThemeColors | null;
  myThemes: ThemeRecord[];
  browseThemes: ThemeRecord[];
  browseTotal: number;
  browseOffset: number;
  isLoading: boolean;
};

const initial = storedModeAndPalette();
export const themeState = createStore<ThemeStateFields>()(() => ({
  mode: initial.mode,
  palette: initial.palette,
  activeThemeId: null,
  activeThemeColors: null,
  myThemes: [],
  browseThemes: [],
  browseTotal: 0,
  browseOffset: 0,
  isLoading: false,
}));

function write(key: string, value: string | null, failure: string): void {
  try {
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
  } catch (e) {
    log.error(failure, e);
  }
}

/** Shows mode and palette without animating the switch: transitions stay off for two frames. */
function show(mode: Mode, palette: string): void {
  const root = document.documentElement;
  root.classList.add("theme-switching");
  showModeAndPalette(mode, palette);
  requestAnimationFrame(() => requestAnimationFrame(() => root.classList.remove("theme-switching")));
}

// The stamp before first paint shows what is stored, unchecked; this corrects an unknown palette.
show(initial.mode, initial.palette);

export function setMode(mode: Mode): void {
  write(MODE_KEY, mode, "Failed to persist theme mode:");
  clearTheme();
  themeState.setState({ mode });
  show(mode, themeState.getState().palette);
}

export function toggleMode(): void {
  setMode(themeState.getState().mode === "light" ? "dark" : "light");
}

export function setPalette(id: string): void {
  if (!isPaletteId(id)) return;
  write(PALETTE_KEY, id, "Failed to persist palette:");
  write(MODE_KEY, "dark", "Failed to persist theme mode:");
  themeState.setState({ palette: id, mode: "dark" });
  show("dark", id);
}

/** The colour fields a record carries. */
export function extractThemeColors(record: Record<string, unknown>): ThemeColors {
  const colors: ThemeColors = {};
  for (const f of THEME_COLOR_FIELDS) {
    const v = record[f.key];
    if (typeof v === "string" && v !== "") colors[f.key] = v;
  }
  return colors;
}

function showColors(colors: StoredColors): void {
  clearInlineTheme();
  applyInlineTheme(toThemeKeys(colors));
}

export function applyTheme(themeId: string, colors: ThemeColors): void {
  showColors(colors);
  themeState.setState({ activeThemeId: themeId, activeThemeColors: colors });
  write(THEME_KEY, JSON.stringify({ themeId, colors }), "Failed to persist active theme:");
}

export function clearTheme(): void {
  clearInlineTheme();
  themeState.setState({ activeThemeId: null, activeThemeColors: null });
  write(THEME_KEY, null, "Failed to persist active theme:");
}

/** Puts the stored custom theme back on the document; run once at start-up. */
export function loadActiveTheme(): void {
  try {
    const text = localStorage.getItem(THEME_KEY);
    if (!text) return;
    const saved = JSON.parse(text) as { themeId?: unknown; colors?: unknown };
    if (!saved || typeof saved.colors !== "object" || saved.colors === null) return;
    const colors = saved.colors as ThemeColors;
    showColors(colors);
    themeState.setState({ activeThemeId: typeof saved.themeId === "string" ? saved.themeId : null, activeThemeColors: colors });
  } catch (e) {
    log.error("Failed to restore active theme:", e);
  }
}

/**
 * Shows `palette` in dark mode without custom colours; the returned function shows the
 * user's mode and palette again and re-applies the active custom colours.
 */
export function pinPaletteToDocument(palette: string): () => void {
  clearInlineTheme();
  show("dark", palette);
  return () => {
    const { mode, palette: mine, activeThemeColors } = themeState.getState();
    show(mode, mine);
    if (activeThemeColors) showColors(activeThemeColors);
  };
}

// --- REST ---

const listOf = (answer: unknown): ThemeRecord[] => {
  if (Array.isArray(answer)) return answer as ThemeRecord[];
  const themes = (answer as { themes?: unknown } | null)?.themes;
  return Array.isArray(themes) ? (themes as ThemeRecord[]) : [];
};

export async function fetchMyThemes(): Promise<void> {
  themeState.setState({ isLoading: true });
  try {
    themeState.setState({ myThemes: listOf(await apiFetch(API_ENDPOINTS.THEMES_MINE)) });
  } catch (e) {
    log.error("fetchMyThemes error:", e);
  } finally {
    themeState.setState({ isLoading: false });
  }
}

/** A change to the user's own themes, then the list again. */
async function changeMine(request: () => Promise<unknown>, fallback: string): Promise<ThemeResult & { answer?: unknown }> {
  try {
    const answer = await request();
    await fetchMyThemes();
    return { success: true, answer };
  } catch (e) {
    await fetchMyThemes();
    return { success: false, error: apiErrorMessage(e, fallback) };
  }
}

export type ThemeDraft = { name: string } & Record<string, string>;

export async function createTheme(record: ThemeDraft): Promise<ThemeResult & { theme?: ThemeRecord }> {
  const r = await changeMine(() => apiFetch(API_ENDPOINTS.THEMES_CREATE, { method: "POST", body: record }), "Failed to create theme");
  const theme = (r.answer as { theme?: ThemeRecord } | undefined)?.theme ?? (r.answer as ThemeRecord | undefined);
  return r.success ? { success: true, theme } : { success: false, error: r.error };
}

const plain = ({ success, error }: ThemeResult): ThemeResult => (success ? { success } : { success, error });

export async function updateTheme(id: string, record: ThemeDraft): Promise<ThemeResult> {
  return plain(await changeMine(() => apiFetch(API_ENDPOINTS.THEMES_UPDATE(id), { method: "PUT", body: record }), "Failed to update theme"));
}

export async function deleteTheme(id: string): Promise<ThemeResult> {
  const r = await changeMine(() => apiFetch(API_ENDPOINTS.THEMES_DELETE(id), { method: "DELETE" }), "Failed to delete theme");
  if (r.success && themeState.getState().activeThemeId === id) clearTheme();
  return plain(r);
}

export async function publishTheme(id: string): Promise<ThemeResult> {
  return plain(await changeMine(() => apiFetch(API_ENDPOINTS.THEMES_PUBLISH(id), { method: "POST" }), "Failed to toggle publish status"));
}

export async function unpublishTheme(id: string): Promise<ThemeResult> {
  return plain(await changeMine(() => apiFetch(API_ENDPOINTS.THEMES_UNPUBLISH(id), { method: "POST" }), "Failed to toggle publish status"));
}

export async function browseThemesAction(keyword = "", limit = 20, offset = 0): Promise<void> {
  themeState.setState({ isLoading: true });
  try {
    const answer = await apiFetch<{ total?: number }>(withQuery(API_ENDPOINTS.THEMES_BROWSE, { limit, offset, keyword: keyword || undefined }));
    const themes = listOf(answer);
    const total = typeof answer?.total === "number" ? answer.total : themes.length;
    themeState.setState({ browseThemes: themes, browseTotal: total, browseOffset: offset });
  } catch (e) {
    log.error("browseThemesAction error:", e);
  } finally {
    themeState.setState({ isLoading: false });
  }
}

export async function voteTheme(id: string): Promise<ThemeResult & { voteCount?: number }> {
  try {
    const { voteCount } = await apiFetch<{ voteCount?: number }>(API_ENDPOINTS.THEMES_VOTE(id), { method: "POST" });
    return { success: true, voteCount };
  } catch (e) {
    return { success: false, error: apiErrorMessage(e, "Failed to vote") };
  }
}

export async function unvoteTheme(id: string): Promise<ThemeResult & { voteCount?: number }> {
  try {
    const { voteCount } = await apiFetch<{ voteCount?: number }>(API_ENDPOINTS.THEMES_VOTE(id), { method: "DELETE" });
    return { success: true, voteCount };
  } catch (e) {
    return { success: false, error: apiErrorMessage(e, "Failed to remove vote") };
  }
}

export async function fetchVoteStatus(id: string): Promise<boolean | null> {
  try {
    const { hasVoted } = await apiFetch<{ hasVoted?: boolean }>(API_ENDPOINTS.THEMES_VOTE_STATUS(id));
    return hasVoted === true;
  } catch (e) {
    log.warn("vote status error:", e);
    return null;
  }
}

// --- Hooks ---

export function useThemeStore<T>(selector: (s: ThemeStateFields) => T): T {
  return useStore(themeState, selector);
}
