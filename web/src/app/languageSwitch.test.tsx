import { act, cleanup, screen } from "@testing-library/react";
import { generateMessageId } from "@lingui/message-utils/generateMessageId";
import type { ReactElement } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BannedNotice } from "../auth";
import { applyPackMessages, initI18n, resetToEnglish } from "../i18n";
import { renderWithI18n } from "../i18n/testRender";
import { BannerRetry } from "../ui/Banner";
import { ErrorBoundary } from "./ErrorBoundary";
import { ConnectionBanner } from "./layout/ConnectionBanner";

function Throws(): ReactElement {
  throw new Error("boom");
}

const offline = { online: false, connected: false, attempts: 0, healthy: false, lost: true, grace: false, inCall: false, persistentFailure: false };

beforeEach(() => initI18n());
afterEach(async () => {
  cleanup();
  vi.restoreAllMocks();
  await resetToEnglish();
});

// A pack applied from the settings reaches the screens that are already mounted.
describe("a language applied while mounted", () => {
  it.each<[string, () => ReactElement, string, string]>([
    ["the banned note", () => <BannedNotice />, "Account banned", "Compte banni"],
    ["a banner's retry", () => <BannerRetry busy={false} onClick={() => {}} />, "Retry", "Réessayer"],
    ["the connection banner", () => <ConnectionBanner status={offline} />, "No internet connection", "Pas de connexion Internet"],
    [
      "the error boundary's screen",
      () => (
        <ErrorBoundary>
          <Throws />
        </ErrorBoundary>
      ),
      "Something went wrong",
      "Une erreur s'est produite",
    ],
  ])("%s", async (_name, ui, english, french) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    renderWithI18n(ui());
    expect(screen.getByText(english)).toBeInTheDocument();
    await act(() => applyPackMessages("fr", { [generateMessageId(english)]: french }));
    expect(screen.getByText(french)).toBeInTheDocument();
    expect(screen.queryByText(english)).toBeNull();
  });
});
