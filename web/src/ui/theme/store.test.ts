import { beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../../core/api/apiError";
import { apiFetch } from "../../core/api/apiFetch";
import { DEFAULT_THEME_COLORS } from "./fields";
import {
  applyTheme,
  browseThemesAction,
  clearTheme,
  createTheme,
  deleteTheme,
  loadActiveTheme,
  pinPaletteToDocument,
  publishTheme,
  setMode,
  setPalette,
  themeState,
  updateTheme,
} from "./store";

vi.mock("../../core/api/apiFetch", () => ({ apiFetch: vi.fn() }));
const fetchMock = vi.mocked(apiFetch);
import { toThemeKeys } from "./values";

const root = document.documentElement;
const inline = () => {
  const out: Record<string, string> = {};
  for (let i = 0; i < root.style.length; i++) out[root.style.item(i)] = root.style.getPropertyValue(root.style.item(i));
  return out;
};
const look = () => ({ theme: root.getAttribute("data-theme"), dark: root.classList.contains("dark") });

beforeEach(() => {
  fetchMock.mockReset();
  localStorage.clear();
  clearTheme();
  root.removeAttribute("style");
  setPalette("corvel");
});

describe("mode and palette", () => {
  it.each([
    ["nord in dark mode", () => setPalette("nord"), { theme: "nord", dark: true }],
    ["base removes the attribute", () => setPalette("base"), { theme: null, dark: true }],
    ["light mode whatever the palette", () => (setPalette("dracula"), setMode("light")), { theme: "light", dark: false }],
    ["a palette after light mode is dark again", () => (setMode("light"), setPalette("tokyo")), { theme: "tokyo", dark: true }],
    ["an unknown id changes nothing", () => (setPalette("gruvbox"), setPalette("midnight")), { theme: "gruvbox", dark: true }],
  ])("%s", (_name, act, expected) => {
    act();
    expect(look()).toEqual(expected);
    expect(localStorage.getItem("corvel_mode_v3")).toBe(expected.dark ? "dark" : "light");
  });

  it("turns transitions off for two frames around a switch", () => {
    const frames: FrameRequestCallback[] = [];
    const raf = vi.spyOn(window, "requestAnimationFrame").mockImplementation((cb) => frames.push(cb));
    setPalette("mocha");
    expect(root.classList.contains("theme-switching")).toBe(true);
    frames.shift()!(0);
    expect(root.classList.contains("theme-switching")).toBe(true);
    frames.shift()!(0);
    expect(root.classList.contains("theme-switching")).toBe(false);
    raf.mockRestore();
  });

  it("reads an unknown stored palette as corvel", async () => {
    localStorage.setItem("corvel_palette_v3", "midnight");
    root.setAttribute("data-theme", "midnight");
    vi.resetModules();
    const fresh = await import("./store");
    expect(fresh.themeState.getState().palette).toBe("corvel");
    expect(look()).toEqual({ theme: "corvel", dark: true });
  });
});

describe("conversion to theme keys", () => {
  it.each([
    ["accent only gets derived hover and tint", { accent_color: "#112233" }, {
      accent: "#112233",
      accentHover: "color-mix(in oklab, #112233, white 15%)",
      accentMuted: "color-mix(in oklab, #112233 15%, transparent)",
    }],
    ["a given hover is kept", { accent_color: "#112233", accent_hover_color: "#445566" }, {
      accent: "#112233", accentHover: "#445566", accentMuted: "color-mix(in oklab, #112233 15%, transparent)",
    }],
    ["theme keys pass, unknown names are ignored", { bgRail: "#000000", colorOnline: "#00FF00", wallpaper: "#123456" }, { bgRail: "#000000", colorOnline: "#00FF00" }],
    ["font, size and radius in plain forms", { fontFamily: '"Fira Sans", Inter, sans-serif', fontSizeBase: "15px", borderRadius: "0.5rem" }, {
      fontFamily: '"Fira Sans", Inter, sans-serif', fontSizeBase: "15px", borderRadius: "0.5rem",
    }],
  ])("%s", (_name, colors, expected) => {
    expect(toThemeKeys(colors)).toEqual(expected);
  });

  it.each([
    ["a url in a colour", { background_color: "url(https://evil.test/x.png)" }],
    ["a declaration break", { text_color: "#ffffff; background: url(//evil.test)" }],
    ["a named colour", { background_color: "red" }],
    ["five digits", { background_color: "#12345" }],
    ["a non-string", { background_color: 123456 }],
    ["a font with a url", { fontFamily: "x, url(https://evil.test/f.woff2)" }],
    ["a font with braces or a backslash", { fontFamily: "a} body{color:red" }],
    ["a font with an escape", { fontFamily: "\\75rl(x)" }],
    ["a size that is an expression", { fontSizeBase: "calc(100vw)" }],
    ["a radius with a var", { borderRadius: "var(--x)" }],
    ["a name of Object's built-ins", { constructor: "#000000", toString: "#000000" }],
  ])("skips %s", (_name, colors) => {
    expect(toThemeKeys(colors as Record<string, unknown>)).toEqual({});
  });
});

describe("custom themes", () => {
  it("writes tokens inline, rewrites the plates from a new chat surface and persists", () => {
    applyTheme("t1", { background_color: "#101820", accent_color: "#aa0000" });
    expect(inline()).toEqual({
      "--bg-chat": "#101820",
      "--amber": "#aa0000",
      "--amber-hi": "color-mix(in oklab, #aa0000, white 15%)",
      "--amber-tint": "color-mix(in oklab, #aa0000 15%, transparent)",
      "--bg-plate": "color-mix(in srgb, var(--bg-chat), var(--text-normal) 6%)",
      "--bg-plate-hi": "color-mix(in srgb, var(--bg-chat), var(--text-normal) 10%)",
      "--bg-plate-top": "color-mix(in srgb, var(--bg-chat), var(--text-normal) 14%)",
    });
    expect(JSON.parse(localStorage.getItem("corvel_theme_v3")!)).toEqual({ themeId: "t1", colors: { background_color: "#101820", accent_color: "#aa0000" } });
  });

  it("leaves the plates alone when neither chat surface nor text changes", () => {
    applyTheme("t1", { color_online: "#00ff00" });
    expect(inline()).toEqual({ "--online": "#00ff00" });
  });

  it("a hostile stored theme changes nothing but its valid keys", () => {
    localStorage.setItem("corvel_theme_v3", JSON.stringify({ themeId: "x", colors: { background_color: "url(https://evil.test/)", text_link_color: "#00aaff" } }));
    loadActiveTheme();
    expect(inline()).toEqual({ "--text-link": "#00aaff" });
  });

  it.each([
    ["a palette", () => (clearTheme(), setPalette("nord"))],
    ["a mode", () => setMode("dark")],
  ])("%s after a custom theme clears inline tokens and the key", (_name, act) => {
    applyTheme("t1", DEFAULT_THEME_COLORS);
    expect(Object.keys(inline()).length).toBeGreaterThan(30);
    act();
    expect(inline()).toEqual({});
    expect(localStorage.getItem("corvel_theme_v3")).toBeNull();
    expect(themeState.getState().activeThemeId).toBeNull();
  });

  it("restores the active theme after a reload and logs a stored value it cannot read", () => {
    applyTheme("t2", { bg_rail_color: "#010203" });
    root.removeAttribute("style");
    themeState.setState({ activeThemeId: null, activeThemeColors: null });
    loadActiveTheme();
    expect(themeState.getState().activeThemeId).toBe("t2");
    expect(inline()).toEqual({ "--bg-rail": "#010203" });

    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    localStorage.setItem("corvel_theme_v3", "{not json");
    loadActiveTheme();
    expect(error.mock.calls[0]?.join(" ")).toContain("Failed to restore active theme:");
    error.mockRestore();
  });
});

describe("pinning a palette", () => {
  it("shows the palette dark without custom colours and puts the user's look back", () => {
    setMode("light");
    applyTheme("t1", { accent_color: "#123456" });
    const restore = pinPaletteToDocument("corvel");
    expect(look()).toEqual({ theme: "corvel", dark: true });
    expect(inline()).toEqual({});
    restore();
    expect(look()).toEqual({ theme: "light", dark: false });
    expect(root.style.getPropertyValue("--amber")).toBe("#123456");
  });
});

describe("REST operations", () => {
  const mine = [{ theme_id: "t1", name: "Mine" }];
  // Answers the change with `change`, and the list of own themes with `mine`.
  const answer = (change: () => unknown) =>
    fetchMock.mockImplementation(async (url: string) => (url.endsWith("/api/themes/mine") ? { themes: mine } : change()));

  it.each([
    ["create", () => createTheme({ name: "x" }), "POST"],
    ["update", () => updateTheme("t1", { name: "x" }), "PUT"],
    ["publish", () => publishTheme("t1"), "POST"],
    ["delete", () => deleteTheme("t1"), "DELETE"],
  ])("%s reloads the own themes, also after a failure", async (_name, run, method) => {
    themeState.setState({ myThemes: [] });
    answer(() => ({ success: true }));
    expect((await run()).success).toBe(true);
    expect(fetchMock.mock.calls[0][1]?.method).toBe(method);
    expect(themeState.getState().myThemes).toEqual(mine);

    themeState.setState({ myThemes: [] });
    answer(() => {
      throw new ApiError("Name taken", 409, { message: "Name taken" });
    });
    expect(await run()).toEqual({ success: false, error: "Name taken" });
    expect(themeState.getState().myThemes).toEqual(mine);
  });

  it("deleting the active theme clears it; a failed delete keeps it", async () => {
    applyTheme("t1", { accent_color: "#123456" });
    answer(() => {
      throw new ApiError("HTTP 500", 500);
    });
    expect(await deleteTheme("t1")).toEqual({ success: false, error: "Failed to delete theme" });
    expect(themeState.getState().activeThemeId).toBe("t1");
    answer(() => ({ success: true }));
    await deleteTheme("t1");
    expect(themeState.getState().activeThemeId).toBeNull();
    expect(inline()).toEqual({});
  });

  it("browses with limit and offset, and the keyword only when given", async () => {
    fetchMock.mockResolvedValue({ themes: [{ theme_id: "a" }], total: 41 });
    await browseThemesAction();
    await browseThemesAction("night", 20, 40);
    expect(fetchMock.mock.calls.map((c) => new URL(c[0] as string).search)).toEqual(["?limit=20&offset=0", "?limit=20&offset=40&keyword=night"]);
    expect(themeState.getState()).toMatchObject({ browseTotal: 41, browseOffset: 40, browseThemes: [{ theme_id: "a" }] });
  });
});
