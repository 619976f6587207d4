import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, useLocation } from "react-router";
import { renderWithI18n } from "../../i18n/testRender";
import { initI18n } from "../../i18n";
import { installHost, removeHost } from "../../host/testHost";
import { authState } from "../../core/session/authState";
import { setDeveloperMode } from "../../core/developerMode";
import { ContextMenuHost } from "../../ui/overlays";
import { AppLayout } from "./AppLayout";
import { TitleStrip } from "./TitleStrip";
import { layoutHooks, setLayoutHooks, type LayoutHooks } from "./layoutHooks";
import { tabStore } from "./tabStore";

const defaults: LayoutHooks = { ...layoutHooks };
let where = "";
function Where() {
  where = useLocation().pathname;
  return null;
}

function mount(path: string) {
  return renderWithI18n(
    <MemoryRouter initialEntries={[path]}>
      <TitleStrip />
      <AppLayout>
        <div>screen</div>
      </AppLayout>
      <ContextMenuHost />
      <Where />
    </MemoryRouter>,
  );
}

beforeAll(() => initI18n());
beforeEach(() => {
  installHost(async () => null);
  authState.setState({ isAuthenticated: true, user: { id: "me" } } as never);
  tabStore.setState({ tabs: [], activeTabId: null });
});
afterEach(() => {
  cleanup();
  removeHost();
  setLayoutHooks(defaults);
  setDeveloperMode(false);
  localStorage.clear();
});

describe("the signed-in frame", () => {
  it("renders with every hook at its default and shows the sidebar's fixed entries", async () => {
    mount("/dashboard");
    for (const name of ["Home", "Friends", "Notifications", "Saved Messages", "Discover"]) expect(screen.getByText(name)).toBeTruthy();
    await screen.findByText("No conversations yet");
    expect(screen.getByText("screen")).toBeTruthy();
  });

  it("conversation rows: own preview, age or badge, and the menu's Copy User ID only in developer mode", async () => {
    const now = Date.now();
    const conversations = [
      { userId: "u1", user: { id: "u1", username: "bob", displayName: "Bob" }, lastMessage: { content: "hi", authorId: "me", createdAt: new Date(now - 5 * 60_000).toISOString() } },
      { userId: "u2", user: { id: "u2", username: "cara", displayName: "Cara" }, lastMessage: { content: "yo", authorId: "u2", createdAt: new Date(now).toISOString() } },
    ];
    const counts = { serverChannels: {}, unreadCounts: {}, mentionCounts: {}, serverUnreadTotals: {}, dmUnreadCounts: { u2: 12 } };
    // The sidebar draws the conversation store; loading a page fills it.
    let shown: typeof conversations = [];
    const listeners = new Set<() => void>();
    const load = vi.fn(async (offset: number) => {
      if (offset === 0) shown = conversations;
      listeners.forEach((fn) => fn());
      return { conversations: offset === 0 ? conversations : [], hasMore: false };
    });
    const subscribeSocial = (fn: () => void) => {
      listeners.add(fn);
      return () => void listeners.delete(fn);
    };
    setLayoutHooks({ loadConversations: load, getConversations: () => shown, subscribeSocial, getCounts: () => counts });
    mount("/dashboard");
    const bob = (await screen.findByText("Bob")).closest("a")!;
    expect(bob.getAttribute("href")).toBe("/dm/bob");
    expect(bob.textContent).toContain("You: hi");
    expect(bob.textContent).toContain("5m");
    const cara = screen.getByText("Cara").closest("a")!;
    expect(cara.textContent).toContain("9+");
    expect(cara.className).toContain("dm-row-unread");
    expect(load).toHaveBeenCalledWith(0, 20);

    fireEvent.contextMenu(bob, { clientX: 10, clientY: 10 });
    expect(screen.getByText("Delete Conversation")).toBeTruthy();
    expect(screen.queryByText("Copy User ID")).toBeNull();
    fireEvent.keyDown(document, { key: "Escape" });
    setDeveloperMode(true);
    fireEvent.contextMenu(bob, { clientX: 10, clientY: 10 });
    expect(screen.getByText("Copy User ID")).toBeTruthy();
  });

  it("every change of the open server goes to the gateway; the open conversation is marked read", async () => {
    const markDmRead = vi.fn(async () => {});
    setLayoutHooks({ markDmRead });
    const sent = vi.spyOn((await import("../../core/gateway/socketService")).socketService, "setActiveServer");
    mount("/servers/s1");
    await waitFor(() => expect(sent).toHaveBeenLastCalledWith("s1"));
    act(() => {
      tabStore.getState().addTab("dm", "u9", { pinned: true });
    });
    fireEvent.click(screen.getAllByRole("tab")[0]);
    await waitFor(() => expect(where).toBe("/servers/s1"));
    const dmTab = screen.getAllByRole("tab")[1];
    fireEvent.click(dmTab);
    await waitFor(() => expect(where).toBe("/dm/u9"));
    await waitFor(() => expect(sent).toHaveBeenLastCalledWith(null));
    expect(markDmRead).toHaveBeenCalledWith("u9");
    sent.mockRestore();
  });
});
