// Test builds only: the theme store and its operations.
import * as theme from "../ui/theme/store";
import { registerTestHook } from "./testHooks";

export function registerThemeTestHooks(): void {
  const { themeState, ...operations } = theme;
  registerTestHook("theme", {
    ...operations,
    state: () => {
      const { myThemes, browseThemes, ...rest } = themeState.getState();
      return { ...rest, myThemes, browseThemes };
    },
  });
}
