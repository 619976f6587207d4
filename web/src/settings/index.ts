export { default as ThemesTab } from "./ThemesTab";
export { setDecorationCatalogue, type Decoration } from "./account/decorationCatalogue";
