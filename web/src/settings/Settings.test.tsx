import { act, cleanup, fireEvent, screen, within } from "@testing-library/react";
import { useState } from "react";
import { MemoryRouter, Route, Routes, useLocation, useNavigate } from "react-router";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { apiFetch } from "../core/api/apiFetch";
import { logout } from "../core/session/authActions";
import { installHost, removeHost } from "../host/testHost";
import { initI18n } from "../i18n";
import { renderWithI18n } from "../i18n/testRender";
import Settings from "./Settings";
import { settingsGuards } from "./settingsGuards";
import { setTabContent } from "./tabContents";

vi.mock("../core/api/apiFetch", () => ({ apiFetch: vi.fn(async () => ({ success: true, preferences: {} })) }));
vi.mock("../core/session/authActions", () => ({ logout: vi.fn(async () => {}) }));
const fetchMock = vi.mocked(apiFetch);

// Contents stand in for tabs whose owners are elsewhere; the screen picks them by id.
for (const id of ["account", "password", "sessions", "desktop"]) setTabContent(id, () => <p>content of {id}</p>);
// A dialog that Escape closes at once, as the modal frame does.
setTabContent("with-dialog", function WithDialog() {
  const [open, setOpen] = useState(true);
  return open ? <div role="dialog" tabIndex={-1} onKeyDown={(e) => e.key === "Escape" && setOpen(false)} /> : <p>dialog closed</p>;
});

let nav: ReturnType<typeof useNavigate>;
function Where() {
  const loc = useLocation();
  nav = useNavigate();
  return <output data-testid="where">{loc.pathname}</output>;
}

function open(entry: string | { pathname: string; search?: string; state?: unknown }) {
  renderWithI18n(
    <QueryClientProvider client={new QueryClient()}>
      <MemoryRouter initialEntries={[entry]}>
        <Routes>
          <Route path="/settings/*" element={<Settings />} />
          <Route path="*" element={null} />
        </Routes>
        <Where />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

const title = () => screen.getByRole("heading", { level: 2 }).textContent;
const body = () => document.querySelector(".settings-pane-body")!;
const entries = () => within(screen.getByRole("navigation")).queryAllByRole("button").map((b) => b.textContent);
const where = () => screen.getByTestId("where").textContent;
const prefLoads = () => fetchMock.mock.calls.filter((c) => String(c[0]).endsWith("/api/notifications/preferences") && !c[1]).length;

beforeAll(() => initI18n());
beforeEach(() => {
  fetchMock.mockClear();
  settingsGuards.setState({ accountDirty: false, cropperOpen: false });
});
afterEach(() => {
  cleanup();
  removeHost();
});

describe("which tab opens", () => {
  it.each<[string, Parameters<typeof open>[0], string, string]>([
    ["no state and no query: the account", "/settings", "My Account", "content of account"],
    ["the query's tab", "/settings?tab=sessions", "Active Sessions", "content of sessions"],
    ["the state's tab before the query's", { pathname: "/settings", search: "?tab=sessions", state: { tab: "password" } }, "Password & Security", "content of password"],
    ["an empty query value: the account", "/settings?tab=", "My Account", "content of account"],
    ["an unknown id: the account's title over an empty pane", "/settings?tab=nope", "My Account", ""],
    ["a desktop-only tab by id outside the shell", "/settings?tab=desktop", "Desktop Settings", "content of desktop"],
  ])("%s", async (_n, entry, heading, content) => {
    open(entry);
    await act(async () => {});
    expect(title()).toBe(heading);
    expect(body().textContent).toBe(content);
  });

  it("a later navigation with a tab query selects it; one without keeps the tab", async () => {
    open("/settings?tab=password");
    await act(async () => {});
    await act(async () => nav("/settings?tab=sessions"));
    expect(title()).toBe("Active Sessions");
    await act(async () => nav("/settings"));
    expect(title()).toBe("Active Sessions");
  });

  it("the preferences load each time DMs & Calls is selected", async () => {
    open("/settings?tab=dms");
    await act(async () => {});
    expect(prefLoads()).toBe(1);
    fireEvent.click(screen.getByRole("button", { name: "DMs & Calls" }));
    await act(async () => {});
    expect(prefLoads()).toBe(2);
    fireEvent.click(screen.getByRole("button", { name: "Themes" }));
    await act(async () => {});
    expect(prefLoads()).toBe(2);
  });

  it("lists the desktop tabs only inside the desktop shell", async () => {
    open("/settings");
    await act(async () => {});
    expect(entries()).not.toContain("Desktop Settings");
    cleanup();
    installHost(async () => false);
    open("/settings");
    await act(async () => {});
    const list = entries();
    expect(list.slice(list.indexOf("Timezone"), list.indexOf("Developer Mode"))).toEqual(["Timezone", "Desktop Settings", "Overlay", "Game integrations"]);
  });
});

describe("navigation search", () => {
  const search = () => screen.getByRole("searchbox", { name: "Search settings" });

  it.each<[string, string[], string | null]>([
    ["sec", ["Password & Security"], null],
    ["  SEC ", ["Password & Security"], null],
    ["zzz", [], "No settings match “zzz”."],
  ])("%j", async (query, left, noMatch) => {
    open("/settings");
    await act(async () => {});
    fireEvent.change(search(), { target: { value: query } });
    expect(entries()).toEqual(left);
    expect(screen.queryByText(/^No settings match/)?.textContent ?? null).toBe(noMatch);
    // Headings of emptied groups go with them.
    expect(screen.queryByText("App")).toBeNull();
  });

  it("offers Log Out only without a query; it signs out and ends on the sign-in page", async () => {
    open("/settings");
    await act(async () => {});
    expect(entries().at(-1)).toBe("Log Out");
    fireEvent.change(search(), { target: { value: "a" } });
    expect(entries()).not.toContain("Log Out");
    fireEvent.change(search(), { target: { value: "" } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Log Out" })));
    expect(logout).toHaveBeenCalled();
    expect(where()).toBe("/login");
  });
});

describe("closing", () => {
  it("the button and Escape go to the dashboard", async () => {
    open("/settings");
    await act(async () => {});
    fireEvent.click(screen.getByRole("button", { name: "Close settings" }));
    expect(where()).toBe("/dashboard");
    cleanup();
    open("/settings");
    await act(async () => {});
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(where()).toBe("/dashboard");
  });

  it("Escape in the search box closes only while it is empty", async () => {
    open("/settings");
    await act(async () => {});
    const box = screen.getByRole("searchbox");
    box.focus();
    fireEvent.change(box, { target: { value: "sec" } });
    fireEvent.keyDown(box, { key: "Escape" });
    expect(where()).toBe("/settings");
    fireEvent.change(box, { target: { value: "" } });
    fireEvent.keyDown(box, { key: "Escape" });
    expect(where()).toBe("/dashboard");
  });

  it("Escape that closes a dialog leaves the screen open", async () => {
    open("/settings?tab=with-dialog");
    await act(async () => {});
    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
    expect(screen.getByText("dialog closed")).toBeTruthy();
    expect(where()).toBe("/settings");
  });

  it("Escape stays with unsaved account edits; the button leaves all the same", async () => {
    settingsGuards.setState({ accountDirty: true });
    open("/settings");
    await act(async () => {});
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(where()).toBe("/settings");
    fireEvent.click(screen.getByRole("button", { name: "Close settings" }));
    expect(where()).toBe("/dashboard");
  });
});

describe("narrow layout", () => {
  it("shows the list first, then the tab alone with a way back", async () => {
    const width = window.innerWidth;
    Object.defineProperty(window, "innerWidth", { configurable: true, value: 500 });
    try {
      open("/settings");
      await act(async () => {});
      expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Settings");
      expect(screen.queryByRole("heading", { level: 2 })).toBeNull();
      fireEvent.click(screen.getByRole("button", { name: "Sessions" }));
      expect(title()).toBe("Active Sessions");
      expect(screen.queryByRole("navigation")).toBeNull();
      fireEvent.click(screen.getByRole("button", { name: "Back to settings" }));
      expect(screen.getByRole("navigation")).toBeTruthy();
    } finally {
      Object.defineProperty(window, "innerWidth", { configurable: true, value: width });
    }
  });
});
