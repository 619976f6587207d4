export { default as ThemesTab } from "./ThemesTab";
export { setSettingsHooks, type SettingsHooks } from "./settingsHooks";
