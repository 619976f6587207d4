// Voice overlay page: English messages, then the participant list.
import "@fontsource-variable/geologica";
import "../ui/theme/base.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { I18nProvider } from "@lingui/react";
import { i18n, initI18n } from "../i18n";
import { createLogger } from "../core/logger";
import { OverlayApp } from "./voice/OverlayApp";

document.documentElement.dataset.page = "overlay";

initI18n()
  .then(() => {
    const root = document.getElementById("root");
    if (!root) throw new Error("Root element not found");
    createRoot(root).render(
      <StrictMode>
        <I18nProvider i18n={i18n}>
          <OverlayApp />
        </I18nProvider>
      </StrictMode>,
    );
  })
  .catch((e: unknown) => createLogger("OverlayApp").error("Failed to start:", e));
