// The mode as React sees it: one subscription at the top of the tree, read with useTheme.
import { createContext, useContext, useMemo, type ReactNode } from "react";
import type { Mode } from "./palette";
import { setMode, toggleMode, useThemeStore } from "./store";

export type ThemeContextValue = { theme: Mode; setTheme: (mode: Mode) => void; toggleTheme: () => void; isDark: boolean };

const ThemeContext = createContext<ThemeContextValue | null>(null);

function useModeValue(): ThemeContextValue {
  const theme = useThemeStore((s) => s.mode);
  return useMemo(() => ({ theme, setTheme: setMode, toggleTheme: toggleMode, isDark: theme !== "light" }), [theme]);
}

export function ThemeProvider({ children }: { children: ReactNode }) {
  return <ThemeContext.Provider value={useModeValue()}>{children}</ThemeContext.Provider>;
}

export function useTheme(): ThemeContextValue {
  const fromStore = useModeValue();
  return useContext(ThemeContext) ?? fromStore;
}
