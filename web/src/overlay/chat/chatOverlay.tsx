// Chat overlay page: English messages, then the panel.
import "@fontsource-variable/geologica";
import "../../ui/theme/base.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { I18nProvider } from "@lingui/react";
import { i18n, initI18n } from "../../i18n";
import { ChatApp } from "./ChatApp";

document.documentElement.dataset.page = "chat-overlay";

void initI18n().then(() => {
  const root = document.getElementById("root");
  if (!root) return;
  createRoot(root).render(
    <StrictMode>
      <I18nProvider i18n={i18n}>
        <ChatApp />
      </I18nProvider>
    </StrictMode>,
  );
});
