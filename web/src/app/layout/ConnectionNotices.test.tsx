import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { renderWithI18n } from "../../i18n/testRender";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../../i18n";
import { ConnectionNotices as Notices } from "./ConnectionNotices";
import { setGatewayHooks } from "../../core/gateway/gatewayHooks";
import { onlineState } from "../../core/gateway/onlineState";
import { socketService } from "../../core/gateway/socketService";

const link = { connected: false, inCall: false };

beforeAll(() => initI18n());
beforeEach(() => {
  vi.useFakeTimers();
  Object.assign(link, { connected: false, inCall: false });
  socketService.reconnectAttempts = 0;
  onlineState.setState({ online: true });
  vi.spyOn(socketService, "connected", "get").mockImplementation(() => link.connected);
  setGatewayHooks({ isInCall: () => link.inCall });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const pass = (ms: number) => act(() => void vi.advanceTimersByTime(ms));
/** Shows the notices over a connection that was up and has just dropped. */
function renderDropped() {
  link.connected = true;
  renderWithI18n(<Notices />);
  pass(1000);
  link.connected = false;
  pass(1000);
}
const banner = () => screen.queryByRole("alert");
const overlay = () => screen.queryByRole("status");

describe("connection banner and overlay", () => {
  it("the banner shows first; after 5 s of unhealth the overlay replaces it; both go when healthy", () => {
    link.connected = true;
    renderWithI18n(<Notices />);
    expect(banner()).toBeNull();
    link.connected = false;
    pass(1000);
    expect(banner()).toHaveTextContent("Reconnecting to Corvel...");
    expect(overlay()).toBeNull();
    pass(4999);
    expect(overlay()).toBeNull();
    pass(1);
    expect(banner()).toBeNull();
    expect(overlay()).toHaveTextContent("Reconnecting to Corvel…");
    expect(overlay()).toHaveTextContent("Hang tight, we're restoring your session");
    expect(screen.getByRole("button", { name: "Retry now" })).toBeEnabled();
    link.connected = true;
    pass(1000);
    expect([banner(), overlay()]).toEqual([null, null]);
  });

  it.each([
    ["the first connection under way", 0, false],
    ["the first connection failed and is retried", 1, true],
  ])("before any connection was up, with %s, the banner shows: %s", (_what, attempts, shows) => {
    socketService.reconnectAttempts = attempts;
    renderWithI18n(<Notices />);
    pass(1000);
    expect(banner() !== null).toBe(shows);
    pass(5000);
    expect(overlay() !== null).toBe(shows);
    link.connected = true;
    pass(1000);
    expect([banner(), overlay()]).toEqual([null, null]);
  });

  it("during a call the banner stays and the overlay never covers the page", () => {
    link.inCall = true;
    renderDropped();
    pass(10000);
    expect(banner()).toHaveTextContent("Reconnecting to Corvel...");
    expect(overlay()).toBeNull();
  });

  it.each([
    [3, false],
    [4, true],
  ])("with %d attempts the persistent failure is %s", (attempts, persistent) => {
    socketService.reconnectAttempts = attempts;
    link.inCall = true;
    const { unmount } = renderWithI18n(<Notices />);
    pass(1000);
    expect(banner()!.textContent!.includes(`Connection keeps dropping — attempt ${attempts}`)).toBe(persistent);
    expect(banner()!.textContent!.includes("Usually a local network, firewall, VPN or ISP issue")).toBe(persistent);
    unmount();
    link.inCall = false;
    renderWithI18n(<Notices />);
    pass(6000);
    expect(overlay()!.textContent!.includes(`Still reconnecting — attempt ${attempts}`)).toBe(persistent);
    expect(screen.queryByText("Things that often help") !== null).toBe(persistent);
    expect(screen.queryByText("Check that a firewall, antivirus or router filter isn't blocking the app") !== null).toBe(persistent);
  });

  it("offline: the danger banner without Retry, then the offline overlay without Retry now", () => {
    renderWithI18n(<Notices />);
    act(() => void window.dispatchEvent(new Event("offline")));
    expect(banner()).toHaveTextContent("No internet connection");
    expect(banner()).toHaveClass("gateway-banner-offline");
    expect(screen.queryByRole("button", { name: "Retry" })).toBeNull();
    pass(5000);
    expect(overlay()).toHaveTextContent("We'll reconnect automatically when you're back online");
    expect(screen.queryByRole("button", { name: "Retry now" })).toBeNull();
  });

  it("Retry refreshes and stays locked for 3 s", () => {
    const refresh = vi.spyOn(socketService, "refresh").mockReturnValue(true);
    renderDropped();
    const retry = screen.getByRole("button", { name: "Retry" });
    fireEvent.click(retry);
    fireEvent.click(retry);
    expect(refresh).toHaveBeenCalledTimes(1);
    expect(retry).toBeDisabled();
    pass(2999);
    expect(retry).toBeDisabled();
    pass(1);
    expect(retry).toBeEnabled();
  });

  it("a dismissal lasts until the connection is healthy again", () => {
    link.inCall = true;
    renderDropped();
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    pass(3000);
    expect(banner()).toBeNull();
    link.connected = true;
    pass(1000);
    link.connected = false;
    pass(1000);
    expect(banner()).not.toBeNull();
  });
});
