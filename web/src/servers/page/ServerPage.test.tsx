import { act, cleanup, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { initI18n } from "../../i18n";
import { renderWithI18n } from "../../i18n/testRender";
import { authState } from "../../core/session/authState";
import { accessToken } from "../../core/session/testSupport";
import { resetServerArea } from "../reset";
import { setServerState } from "../serverStoreState";
import type { Channel } from "../types";

const toasts = vi.hoisted(() => [] as string[]);
const jump = vi.hoisted(() => ({ result: { success: true } as { success: boolean } }));
vi.mock("../../ui/dialogs", async (load) => ({ ...(await load<object>()), showToast: (m: string) => toasts.push(m) }));
vi.mock("../channel/ChannelView", () => ({
  ChannelView: ({ channelId, side }: { channelId: string; side?: React.ReactNode }) => (
    <>
      <div data-testid="view">{channelId}</div>
      {side}
    </>
  ),
}));

import { requestScrollToMessage } from "../../messages";
import { setServerPageParts, type ServerPageParts } from "../pageParts";
import { ServerPage } from "./ServerPage";

setServerPageParts({
  MemberPanel: () => <div data-testid="members" />,
  UserPanel: () => null,
  MessageSearchPanel: (({ onOpenResult }: { onOpenResult: (m: unknown) => void }) => (
    <div data-testid="search">
      <button onClick={() => onOpenResult({ id: "m1", channelId: "c2", createdAt: "2026-12-01T00:00:00Z" })}>found</button>
      <button onClick={() => onOpenResult({ id: "m2", createdAt: "2026-12-01T00:00:00Z" })}>no channel</button>
      <button onClick={() => onOpenResult({ id: "m3", channelId: "c2" })}>no time</button>
    </div>
  )) as unknown as ServerPageParts["MessageSearchPanel"],
  messageStore: { setActiveChannel: () => {}, clearActiveChannel: () => {}, fetchInitialMessages: async () => ({}), jumpToMessageFetch: async () => jump.result } as unknown as ServerPageParts["messageStore"],
  fetchMissingServerEmojis: () => {},
  requestScrollToMessage,
});

const channels: Channel[] = [
  { id: "c1", serverId: "s1", name: "general", type: "text", categoryId: null, position: 0 },
  { id: "c2", serverId: "s1", name: "games", type: "text", categoryId: null, position: 1 },
  { id: "v1", serverId: "s1", name: "Lounge", type: "voice", categoryId: null, position: 2 },
];

let where = "";
function Where() {
  where = useLocation().pathname;
  return null;
}
function renderAt(path: string) {
  return renderWithI18n(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path="/servers/:serverId" element={<ServerPage />} />
        <Route path="/servers/:serverId/channels/:channelId" element={<ServerPage />} />
        <Route path="*" element={null} />
      </Routes>
      <Where />
    </MemoryRouter>,
  );
}
const fire = (name: string, detail?: unknown) => act(() => void window.dispatchEvent(new CustomEvent(name, { detail })));

beforeAll(() => initI18n());
beforeEach(() => {
  resetServerArea();
  localStorage.clear();
  toasts.length = 0;
  jump.result = { success: true };
  authState.setState({ user: { id: "u1" } as never, isAuthenticated: true, jwt: accessToken() });
  const server = { id: "s1", name: "Demo HQ", defaultChannelId: "c1" };
  setServerState({ servers: [server], serverChannels: { s1: channels }, serverCategories: { s1: [] }, _loadedServers: new Set(["s1"]) });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe("server page", () => {
  it("replaces a bare server address by the resolved channel", async () => {
    renderAt("/servers/s1");
    await waitFor(() => expect(where).toBe("/servers/s1/channels/c1"));
    expect(screen.getByTestId("view").textContent).toBe("c1");
    expect(screen.getByTestId("members")).toBeTruthy();
  });

  it("leaving the open channel clears it and goes to the server's address without routing again", async () => {
    renderAt("/servers/s1/channels/c2");
    await screen.findByTestId("view");
    fire("markChannelAsLeft", { serverId: "s1", channelId: "c1" });
    expect(where).toBe("/servers/s1/channels/c2");
    fire("markChannelAsLeft", { serverId: "s1", channelId: "c2" });
    await screen.findByText("Welcome to Demo HQ!");
    expect(where).toBe("/servers/s1");
  });

  it("clearing only clears, and both events are ignored in a voice channel", async () => {
    renderAt("/servers/s1/channels/v1");
    await waitFor(() => expect(document.querySelector(".channel-header-name")?.textContent).toContain("Lounge"));
    fire("clearSelectedChannel", { serverId: "s1", channelId: "v1" });
    fire("markChannelAsLeft", { serverId: "s1", channelId: "v1" });
    expect(where).toBe("/servers/s1/channels/v1");
    expect(screen.queryByText("Welcome to Demo HQ!")).toBeNull();
  });

  it("toggles its one side panel and publishes the member toggle while mounted", async () => {
    const view = renderAt("/servers/s1/channels/c1");
    await screen.findByTestId("members");
    fire("toggleSearchPanel");
    expect(screen.queryByTestId("members")).toBeNull();
    expect(screen.getByTestId("search")).toBeTruthy();
    act(() => (window as unknown as { toggleMemberList: () => void }).toggleMemberList());
    expect(screen.getByTestId("members")).toBeTruthy();
    fire("toggleMemberList");
    expect(screen.queryByTestId("members")).toBeNull();
    view.unmount();
    expect((window as unknown as { toggleMemberList?: unknown }).toggleMemberList).toBeUndefined();
  });

  it("a search result switches channel, or says what it lacks", async () => {
    renderAt("/servers/s1/channels/c1");
    await screen.findByTestId("view");
    fire("toggleSearchPanel");
    act(() => screen.getByText("no channel").click());
    act(() => screen.getByText("no time").click());
    expect(toasts).toEqual(["Could not determine channel", "Could not determine message time"]);
    const scrolled: unknown[] = [];
    window.addEventListener("scrollToMessage", (e) => scrolled.push((e as CustomEvent).detail));
    act(() => screen.getByText("found").click());
    await waitFor(() => expect(scrolled).toEqual([{ messageId: "m1", channelId: "c2" }]));
    expect(where).toBe("/servers/s1/channels/c2");
    jump.result = { success: false };
    act(() => screen.getByText("found").click());
    await waitFor(() => expect(toasts).toContain("Couldn't load that message. Try again."));
  });

  it.each([
    ["another's private server", 200, { success: true, server: { id: "s9", type: "private", members: ["u2"] } }],
    ["a failed lookup", 404, { success: false, message: "Server not found" }],
  ])("%s says there is no access", async (_n, status, body) => {
    vi.stubGlobal("fetch", vi.fn(async () => new Response(JSON.stringify(body), { status })));
    renderAt("/servers/s9");
    await waitFor(() => expect(toasts).toEqual(["You do not have access to this server"]));
    await waitFor(() => expect(where).toBe("/dashboard"));
  });

  it("a public server of strangers opens in preview", async () => {
    vi.stubGlobal("fetch", vi.fn(async () => new Response(JSON.stringify({ success: true, server: { id: "s9", name: "Open Hall", type: "public", members: ["u2"] } }), { status: 200 })));
    const view = renderAt("/servers/s9");
    await screen.findByText("Welcome to Open Hall!");
    expect(view.container.querySelector(".server-page")?.getAttribute("data-preview")).toBe("true");
    expect(toasts).toEqual([]);
  });
});
