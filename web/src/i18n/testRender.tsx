// Unit tests only: renders under the i18n provider, as every page does.
import type { ReactElement, ReactNode } from "react";
import { I18nProvider } from "@lingui/react";
import { render, type RenderOptions } from "@testing-library/react";
import { i18n } from "./index";

function Provider({ children }: { children: ReactNode }) {
  return <I18nProvider i18n={i18n}>{children}</I18nProvider>;
}

export function renderWithI18n(ui: ReactElement, options?: Omit<RenderOptions, "wrapper">) {
  return render(ui, { wrapper: Provider, ...options });
}
