import { cleanup, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../i18n";
import { renderWithI18n } from "../i18n/testRender";
import { ErrorBoundary } from "./ErrorBoundary";

const RELOAD_KEY = "corvel:chunk-reload-attempted";

function Throws({ message }: { message: string }): never {
  throw new Error(message);
}

let reload: ReturnType<typeof vi.fn>;

beforeEach(async () => {
  await initI18n();
  sessionStorage.clear();
  window.dispatchEvent(new Event("pageshow"));
  reload = vi.fn();
  vi.stubGlobal("location", { ...window.location, reload });
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

// A failed import reloads once for a newer build, but never over a navigation already
// under way: the imports it aborts fail the same way, and the reload would undo it.
describe("a failed import", () => {
  it.each<[string, string[], boolean]>([
    ["while the page stays", [], true],
    ["while the page is being left", ["beforeunload"], false],
    ["on a page shown again from the cache", ["beforeunload", "pageshow"], true],
  ])("%s", (_name, events, reloads) => {
    for (const e of events) window.dispatchEvent(new Event(e));
    const { container } = renderWithI18n(
      <ErrorBoundary name="Root">
        <Throws message="Importing a module script failed." />
      </ErrorBoundary>,
    );
    expect(reload).toHaveBeenCalledTimes(reloads ? 1 : 0);
    expect(sessionStorage.getItem(RELOAD_KEY) !== null).toBe(reloads);
    expect(container).toBeEmptyDOMElement();
  });

  it("still shows the error screen for any other failure while the page is being left", () => {
    window.dispatchEvent(new Event("beforeunload"));
    renderWithI18n(
      <ErrorBoundary>
        <Throws message="boom" />
      </ErrorBoundary>,
    );
    expect(screen.getByText("Something went wrong")).toBeInTheDocument();
    expect(reload).not.toHaveBeenCalled();
  });
});
