export { default as ThemesTab } from "./ThemesTab";
