import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installHost } from "../host/testHost";

const toasts = vi.hoisted(() => [] as string[]);
vi.mock("../ui/dialogs", () => ({ showErrorToast: (m: string) => toasts.push(m), showSuccessToast: () => {} }));

let host: ReturnType<typeof installHost>;
let installs: { reject: (e: unknown) => void }[];
const flush = () => act(() => new Promise((r) => setTimeout(r, 0)));
const status = (over: Record<string, unknown>) => ({ state: "ready", version: "1.8.0", notes: null, progress: null, needsAdmin: false, manualOnly: false, error: null, ...over });

async function mount() {
  vi.resetModules();
  const { i18n } = await import("../i18n");
  i18n.loadAndActivate({ locale: "en", messages: {} });
  const { renderWithI18n } = await import("../i18n/testRender");
  const { UpdateIndicator } = await import("./UpdateIndicator");
  renderWithI18n(<UpdateIndicator />);
  await flush();
}

beforeEach(() => {
  toasts.length = 0;
  installs = [];
  host = installHost((cmd) => {
    if (cmd === "install_update_now") return new Promise((_ok, reject) => installs.push({ reject }));
    // The answer never comes: the events below are what the store shows.
    if (cmd === "get_update_status") return new Promise(() => {});
    return Promise.resolve(null);
  });
});

afterEach(() => {
  cleanup();
  delete (window as { __CORVEL_HOST__?: unknown }).__CORVEL_HOST__;
});

// Each test loads the indicator afresh, which takes seconds on a busy machine.
describe("update indicator", { timeout: 30_000 }, () => {
  it("is hidden before the host answers", async () => {
    await mount();
    expect(screen.queryByRole("button")).toBeNull();
  });

  it.each([
    { over: { state: "downloading" }, shown: null },
    { over: { state: "current" }, shown: null },
    { over: { state: "error" }, shown: null },
    { over: { state: "ready", manualOnly: true }, shown: null },
    { over: { state: "ready" }, shown: { label: "Restart to update to 1.8.0", text: "Update ready · Restart", busy: false } },
    { over: { state: "ready", needsAdmin: true }, shown: { label: "Restart to update to 1.8.0 (asks for permission)", text: "Update ready · Restart", busy: false } },
    { over: { state: "installing" }, shown: { label: "Restart to update to 1.8.0", text: "Restarting…", busy: true } },
  ])("$over → $shown.text", async ({ over, shown }) => {
    await mount();
    act(() => host.fire("update-status", status(over)));
    const button = screen.queryByRole("button");
    if (!shown) return expect(button).toBeNull();
    expect(button).toHaveAccessibleName(shown.label);
    expect(button).toHaveAttribute("title", shown.label);
    expect(button).toHaveTextContent(shown.text);
    expect((button as HTMLButtonElement).disabled).toBe(shown.busy);
  });

  it("is busy while its install runs, and a refusal makes it usable again with the host's text", async () => {
    await mount();
    act(() => host.fire("update-status", status({})));
    fireEvent.click(screen.getByRole("button"));
    expect(screen.getByRole("button")).toHaveTextContent("Restarting…");
    expect(screen.getByRole("button")).toBeDisabled();
    await act(async () => installs[0]!.reject("No update has been downloaded yet."));
    await flush();
    expect(screen.getByRole("button")).toHaveTextContent("Update ready · Restart");
    expect(screen.getByRole("button")).toBeEnabled();
    expect(toasts).toEqual(["Couldn't install the update: No update has been downloaded yet."]);
  });
});
