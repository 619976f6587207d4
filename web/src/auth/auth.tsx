// The website's separate sign-in page: its real path back, the session restored, then its
// routes.
import "@fontsource-variable/geologica";
import "@fontsource-variable/unbounded";
import "../ui/theme/base.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { I18nProvider } from "@lingui/react";
import { BrowserRouter } from "react-router";
import { Toaster } from "sonner";
import { i18n, initI18n } from "../i18n";
import { createLogger } from "../core/logger";
import { SignInRouter } from "./SignInRouter";
import { startSignInPage } from "./signInPage";

document.documentElement.dataset.page = "auth";

async function start(): Promise<void> {
  const root = document.getElementById("root");
  if (!root) throw new Error("Root element not found");
  await initI18n();
  await startSignInPage();
  createRoot(root).render(
    <StrictMode>
      <I18nProvider i18n={i18n}>
        <BrowserRouter>
          <SignInRouter />
        </BrowserRouter>
        <Toaster position="top-right" theme="dark" />
      </I18nProvider>
    </StrictMode>,
  );
}

start().catch((e: unknown) => createLogger("Auth").error("Sign-in page failed to start:", e));
