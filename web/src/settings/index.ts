export { default as ThemesTab } from "./ThemesTab";
export { setSettingsHooks, type SettingsHooks } from "./settingsHooks";
export { setDecorationCatalogue, type Decoration } from "./account/decorationCatalogue";
