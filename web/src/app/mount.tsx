// Mounts the client into the main page once English and the wiring are ready; a failure shows
// the fatal screen.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { I18nProvider } from "@lingui/react";
import { QueryClientProvider, type QueryClient } from "@tanstack/react-query";
import { createQueryClient } from "../core/queryClient";
import { BrowserRouter } from "react-router";
import { i18n } from "../i18n";
import { ErrorBoundary } from "./ErrorBoundary";
import { renderFatalScreen } from "./fatalScreen";
import { createLogger } from "../core/logger";
import { Root } from "./Root";
import { ThemeProvider } from "../ui/theme/ThemeProvider";
import { hideSplash } from "./splashControl";

const log = createLogger("App");

async function mountClient(queryClient: QueryClient, ready: Promise<void>): Promise<void> {
  try {
    await ready;
    const root = document.getElementById("root");
    if (!root) throw new Error("Root element not found");
    root.replaceChildren();
    createRoot(root).render(
      <StrictMode>
        <I18nProvider i18n={i18n}>
          <ErrorBoundary name="Root">
            <QueryClientProvider client={queryClient}>
              <BrowserRouter>
                <ThemeProvider>
                  <Root />
                </ThemeProvider>
              </BrowserRouter>
            </QueryClientProvider>
          </ErrorBoundary>
        </I18nProvider>
      </StrictMode>,
    );
  } catch (e) {
    log.error("Failed to start:", e);
    hideSplash();
    renderFatalScreen(e);
  }
}

/** Mounts the client once the page's content has loaded and `ready` (English, the wiring) has. */
export function startClient(ready: Promise<void>): void {
  const queryClient = createQueryClient();
  whenContentLoaded(() => void mountClient(queryClient, ready));
}

function whenContentLoaded(fn: () => void): void {
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", fn, { once: true });
  else fn();
}
