import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { renderWithI18n } from "../../i18n/testRender";
import { initI18n } from "../../i18n";
import { ModalHost } from "../../ui/overlays";
import { modalHostStore } from "../../ui/overlays/modalHost";
import type { Message } from "../store/types";
import { ListContext, type ListContextValue } from "./listContext";
import { LONG_PRESS_MS, MessageHoverBar } from "./MessageActions";

const message: Message = { id: "m1", channelId: "c1", senderId: "u2", content: "hi", createdAt: "2026-12-01T12:00:00.000Z" };
const ctx = {
  conversation: { key: "c1", isDM: false, channelId: "c1", serverId: "s1", peerId: null, channelType: "text" },
  currentUserId: "u1",
  handlers: { handleReplyClick: vi.fn(), handleDeleteMessage: vi.fn() },
  highlightedId: null,
  openProfileCard: () => {},
  registerRow: () => {},
} as unknown as ListContextValue;
const vibrate = vi.fn();

function mount() {
  renderWithI18n(
    <QueryClientProvider client={new QueryClient()}>
      <ListContext.Provider value={ctx}>
        <div className="message-row" data-message-id="m1">
          <MessageHoverBar message={message} group={{} as never} />
        </div>
      </ListContext.Provider>
      <ModalHost />
    </QueryClientProvider>,
  );
  return document.querySelector(".message-row")!;
}
const touch = (el: Element, type: string, touches = 1) => fireEvent(el, Object.assign(new Event(type, { bubbles: true }), { touches: Array.from({ length: touches }, () => ({})) }));
const sheetOpen = () => modalHostStore.getState().modals.length === 1;

beforeAll(() => initI18n());
beforeEach(() => {
  vi.useFakeTimers();
  window.matchMedia = ((q: string) => ({ matches: q === "(hover: none)" })) as never;
  Object.defineProperty(navigator, "vibrate", { configurable: true, value: vibrate });
});
afterEach(() => {
  cleanup();
  act(() => modalHostStore.setState({ modals: [] }));
  vibrate.mockReset();
  vi.useRealTimers();
});

describe("the touch long press", () => {
  it.each([
    ["held 500 ms opens the sheet with a 50 ms buzz", [], LONG_PRESS_MS, true],
    ["lifted early does nothing", ["touchend"], LONG_PRESS_MS, false],
    ["moved early does nothing", ["touchmove"], LONG_PRESS_MS, false],
    ["not held long enough", [], LONG_PRESS_MS - 1, false],
  ])("%s", (_n, then, wait, opens) => {
    const row = mount();
    touch(row, "touchstart");
    act(() => void vi.advanceTimersByTime(100));
    for (const type of then) touch(row, type, 0);
    act(() => void vi.advanceTimersByTime(wait - 100));
    expect(sheetOpen()).toBe(opens);
    expect(vibrate.mock.calls).toEqual(opens ? [[50]] : []);
  });

  it("the sheet has six quick reactions and the actions, and the back navigation closes it", () => {
    const row = mount();
    touch(row, "touchstart");
    act(() => void vi.advanceTimersByTime(LONG_PRESS_MS));
    expect([...document.querySelectorAll(".message-sheet-reaction")].map((b) => b.textContent)).toEqual(["❤️", "😂", "😮", "😢", "😠", "👍"]);
    expect(screen.getByRole("button", { name: "Reply" })).toBeTruthy();
    act(() => void window.dispatchEvent(new PopStateEvent("popstate")));
    expect(sheetOpen()).toBe(false);
  });

  it("no hover bar on touch screens; on pointer ones it shows while hovered", () => {
    const row = mount();
    fireEvent.mouseEnter(row);
    expect(document.querySelector(".message-hover-bar")).toBeNull();
    cleanup();
    window.matchMedia = (() => ({ matches: false })) as never;
    const row2 = mount();
    fireEvent.mouseEnter(row2);
    expect([...document.querySelectorAll(".message-hover-bar button")].map((b) => b.getAttribute("aria-label") ?? b.textContent)).toEqual(["❤️", "😂", "Reply", "More"]);
    fireEvent.mouseLeave(row2);
    expect(document.querySelector(".message-hover-bar")).toBeNull();
  });
});
