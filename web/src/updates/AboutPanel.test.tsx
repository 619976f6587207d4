import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installHost } from "../host/testHost";

const toasts = vi.hoisted(() => [] as string[]);
vi.mock("../ui/dialogs", async (real) => ({ ...(await real<object>()), showErrorToast: (m: string) => toasts.push(`error ${m}`), showSuccessToast: (m: string) => toasts.push(`ok ${m}`) }));

type Pending = { resolve: (v: unknown) => void; reject: (e: unknown) => void };
let host: ReturnType<typeof installHost>;
let calls: Record<string, Pending[]>;
const flush = () => act(() => new Promise((r) => setTimeout(r, 0)));
const status = (over: Record<string, unknown>) => ({ state: "ready", version: "1.8.0", notes: null, progress: null, needsAdmin: false, manualOnly: false, error: null, ...over });
const OS: Record<string, string> = { "plugin:os|platform": "linux", "plugin:os|version": "6.1.0", "plugin:os|arch": "x86_64" };

async function mount() {
  vi.resetModules();
  const { i18n } = await import("../i18n");
  i18n.loadAndActivate({ locale: "en", messages: {} });
  const { renderWithI18n } = await import("../i18n/testRender");
  const { default: AboutPanel } = await import("./AboutPanel");
  const view = renderWithI18n(<AboutPanel />);
  await flush();
  return view;
}

const answer = (cmd: string, value: unknown) => act(async () => calls[cmd]!.shift()!.resolve(value));

beforeEach(() => {
  toasts.length = 0;
  calls = {};
  host = installHost((cmd) => {
    if (cmd === "plugin:event|listen") return Promise.resolve(null);
    return new Promise((resolve, reject) => (calls[cmd] ??= []).push({ resolve, reject }));
  });
});

afterEach(() => {
  cleanup();
  delete (window as { __CORVEL_HOST__?: unknown }).__CORVEL_HOST__;
});

// Each test loads the page and its imports afresh, which takes seconds on a busy machine.
describe("About panel", { timeout: 30_000 }, () => {
  it("before the host answers: version and build only, no status line, an enabled check", async () => {
    await mount();
    expect(screen.getByText("Version").nextSibling).toHaveTextContent("1.7.21");
    expect(screen.getByText("Build").nextSibling).toHaveTextContent("Desktop");
    expect(screen.queryByText("System")).toBeNull();
    expect(screen.queryByRole("status")).toBeNull();
    expect(screen.getByRole("button", { name: "Check for updates" })).toBeEnabled();
  });

  it("shows the system once read and copies it after the version", async () => {
    const writes: string[] = [];
    Object.defineProperty(navigator, "clipboard", { configurable: true, value: { writeText: async (s: string) => void writes.push(s) } });
    await mount();
    for (const cmd of Object.keys(OS)) await answer(cmd, OS[cmd]);
    expect(screen.getByText("System").nextSibling).toHaveTextContent("linux 6.1.0");
    expect(screen.getByText("Architecture").nextSibling).toHaveTextContent("x86_64");
    fireEvent.click(screen.getByRole("button", { name: "Copy version info" }));
    await flush();
    expect(writes).toEqual(["Corvel 1.7.21 · Desktop · linux 6.1.0 (x86_64)"]);
    expect(toasts).toEqual(["ok Copied"]);
  });

  it.each([
    { over: { state: "checking" }, line: null, check: ["Checking…", false] },
    { over: { state: "downloading", progress: 0.5 }, line: "Downloading 1.8.0… 50%", check: ["Check for updates", false] },
    { over: { state: "downloading", progress: null }, line: "Downloading 1.8.0…", check: ["Check for updates", false] },
    { over: { state: "current" }, line: "You're on the latest version.", check: ["Check for updates", true] },
    { over: { state: "error", error: "HTTP 503" }, line: "Couldn't check right now.", check: ["Check for updates", true] },
    { over: { state: "" }, line: null, check: ["Check for updates", true] },
  ])("status line for $over", async ({ over, line, check }) => {
    await mount();
    act(() => host.fire("update-status", status(over)));
    if (line) expect(screen.getByRole("status")).toHaveTextContent(line);
    else expect(screen.queryByRole("status")).toBeNull();
    expect(screen.getByRole("button", { name: check[0] as string }).hasAttribute("disabled")).toBe(!check[1]);
  });

  it.each([
    { over: { needsAdmin: true }, title: "Version 1.8.0 is ready to install", button: "Restart to update", hint: "Your computer will ask for permission to install it." },
    { over: { manualOnly: true, needsAdmin: true }, title: "Version 1.8.0 is available", button: "Go to downloads", hint: "This copy of Corvel wasn't installed with our installer, so it can't update itself." },
    { over: {}, title: "Version 1.8.0 is ready to install", button: "Restart to update", hint: null },
  ])("offer box: $title / $button", async ({ over, title, button, hint }) => {
    await mount();
    act(() => host.fire("update-status", status({ notes: "Line one\nLine two", ...over })));
    expect(screen.getByText(title)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: button })).toBeEnabled();
    expect(screen.getByText(/Line one/).textContent).toBe("Line one\nLine two");
    const hints = ["Your computer will ask for permission to install it.", "This copy of Corvel wasn't installed with our installer, so it can't update itself."];
    for (const h of hints) expect(screen.queryByText(h) !== null).toBe(h === hint);
  });

  it("a refused install: the button comes back, the toast names it, the box and the error text show together", async () => {
    await mount();
    act(() => host.fire("update-status", status({})));
    fireEvent.click(screen.getByRole("button", { name: "Restart to update" }));
    expect(screen.getByRole("button", { name: "Restart to update" })).toBeDisabled();
    await act(async () => calls["install_update_now"]![0]!.reject("signature mismatch"));
    await flush();
    act(() => host.fire("update-status", status({ error: "signature mismatch" })));
    expect(screen.getByRole("button", { name: "Restart to update" })).toBeEnabled();
    expect(toasts).toEqual(["error Couldn't install the update: signature mismatch"]);
    expect(screen.getByText("Version 1.8.0 is ready to install")).toBeInTheDocument();
    expect(screen.getByText("signature mismatch")).toBeInTheDocument();
  });

  it("without the host: Web build, no system read, no updates plate", async () => {
    delete (window as { __CORVEL_HOST__?: unknown }).__CORVEL_HOST__;
    await mount();
    expect(screen.getByText("Build").nextSibling).toHaveTextContent("Web");
    expect(screen.queryByText("Updates")).toBeNull();
    expect(host.invoke).not.toHaveBeenCalled();
  });
});
