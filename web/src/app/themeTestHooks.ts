// Test builds only: the theme store and its operations.
import { THEME_COLOR_FIELDS } from "../ui/theme/fields";
import * as theme from "../ui/theme/store";
import { registerTestHook } from "./testHooks";

export function registerThemeTestHooks(): void {
  const { themeState, ...operations } = theme;
  registerTestHook("theme", {
    ...operations,
    THEME_FIELDS: THEME_COLOR_FIELDS.map((f) => f.key),
    state: () => {
      const { myThemes, browseThemes, ...rest } = themeState.getState();
      return { ...rest, myThemes, browseThemes };
    },
  });
}
