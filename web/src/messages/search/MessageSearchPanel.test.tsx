import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { renderWithI18n } from "../../i18n/testRender";
import { initI18n } from "../../i18n";
import { navigateTo } from "../../servers";
import { dropTimeFormatCache, setTimeFormat } from "../../core/timeFormat";
import { MessageSearchPanel } from "./MessageSearchPanel";
import { fetchSearchPage, type SearchPage, type SearchResult, type SearchScope } from "./searchApi";

vi.mock("../../servers", async (importOriginal) => ({ ...(await importOriginal<object>()), navigateTo: vi.fn() }));
vi.mock("./searchApi", async (importOriginal) => ({ ...(await importOriginal<object>()), fetchSearchPage: vi.fn() }));

const fetchPage = vi.mocked(fetchSearchPage);
// Rendering under a full parallel run can take seconds; nothing here waits on real time.
vi.setConfig({ testTimeout: 20_000 });

/** Answers the panel's requests by hand, in any order. */
function answers() {
  const pending: { resolve: (p: SearchPage) => void; reject: (e: unknown) => void }[] = [];
  fetchPage.mockImplementation(() => new Promise((resolve, reject) => pending.push({ resolve, reject })));
  return pending;
}

const msg = (id: string, content: string, extra: Partial<SearchResult> = {}): SearchResult => ({
  id, content, channelId: "c1", serverId: "s1", createdAt: "2026-03-05T14:07:00.000Z", author: { displayName: "Alice" }, ...extra,
});

const CHANNEL: SearchScope = { kind: "channel", channelId: "c1", channelName: "general", serverId: "s1" };
const box = () => screen.getByRole("combobox") as HTMLInputElement;
const type = (value: string) => fireEvent.change(box(), { target: { value, selectionStart: value.length } });
// The typing pause runs on fake timers, so a busy machine cannot stretch it.
const settle = (ms = 350) => act(() => void vi.advanceTimersByTime(ms));

beforeAll(() => initI18n());
beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.clearAllMocks();
});

describe("MessageSearchPanel", () => {
  it.each<[SearchScope, string]>([
    [{ kind: "dm", userId: "u_alice" }, "Searching this conversation"],
    [CHANNEL, "Searching #general"],
    [{ kind: "server", serverId: "s1" }, "Searching this server"],
  ])("names its scope: %j", (scope, title) => {
    renderWithI18n(<MessageSearchPanel scope={scope} />);
    expect(screen.getByText(title)).toBeInTheDocument();
  });

  it("opens with the caret at the end of its box", () => {
    renderWithI18n(<MessageSearchPanel scope={CHANNEL} initialQuery="from:alice " />);
    expect(document.activeElement).toBe(box());
    expect([box().selectionStart, box().selectionEnd]).toEqual([11, 11]);
  });

  it("waits for a pause in typing and needs 2 characters or a filter", async () => {
    const pending = answers();
    renderWithI18n(<MessageSearchPanel scope={CHANNEL} />);
    type("m");
    await settle();
    expect(fetchPage).not.toHaveBeenCalled();
    type("ma");
    type("map");
    await settle(100);
    expect(fetchPage).not.toHaveBeenCalled();
    await settle(300);
    expect(fetchPage).toHaveBeenCalledTimes(1);
    expect(fetchPage.mock.calls[0].slice(1)).toEqual([{ q: "map" }, "newest", 0]);
    pending[0].resolve({ results: [], total: 0 });
    type("has:image");
    await settle();
    expect(fetchPage.mock.calls[1][1]).toEqual({ q: "*", has: "image" });
  });

  it.each([
    ["12h", /^Mar 5, \d{1,2}:07 [AP]M$/],
    ["24h", /^Mar 5, \d{2}:07$/],
  ] as const)("gives result times the %s clock of the message list", async (format, shape) => {
    setTimeFormat(format);
    const pending = answers();
    renderWithI18n(<MessageSearchPanel scope={CHANNEL} />);
    type("map");
    await settle();
    await act(async () => pending[0].resolve({ results: [msg("m1", "map")], total: 1 }));
    expect(document.querySelector('[data-message-id="m1"] time')!.textContent).toMatch(shape);
    localStorage.removeItem("corvel-time-format");
    dropTimeFormatCache();
  });

  it("shows the answer to the latest request only", async () => {
    const pending = answers();
    renderWithI18n(<MessageSearchPanel scope={CHANNEL} />);
    type("map");
    await settle();
    type("map from:alice");
    await settle();
    expect(fetchPage).toHaveBeenCalledTimes(2);
    await act(async () => pending[1].resolve({ results: [msg("m2", "new map")], total: 1 }));
    await act(async () => pending[0].resolve({ results: [msg("m1", "old map"), msg("m3", "map")], total: 2 }));
    expect(screen.getByText("1 result")).toBeInTheDocument();
    expect(document.querySelectorAll(".search-result")).toHaveLength(1);
    expect(document.querySelector('[data-message-id="m1"]')).toBeNull();
  });

  it("counts, marks the words and shows attachments", async () => {
    const pending = answers();
    renderWithI18n(<MessageSearchPanel scope={CHANNEL} />);
    type("new map");
    await settle();
    await act(async () =>
      pending[0].resolve({
        results: [msg("m1", "The **new** map is out", { attachments: [{ url: "/f/a.png", filename: "a.png", contentType: "image/png" }] })],
        total: 31,
      }),
    );
    expect(screen.getByText("31 results")).toBeInTheDocument();
    const row = document.querySelector('[data-message-id="m1"]')!;
    expect([...row.querySelectorAll("mark")].map((m) => m.textContent)).toEqual(["new", "map"]);
    expect(row.querySelector(".search-result-text")!.textContent).toBe("The new map is out");
    expect(row.textContent).toContain("a.png");
    expect(row.querySelector("time")!.textContent).toMatch(/Mar 5/);
    // Two pages; the second asks from offset 25.
    fireEvent.click(screen.getByRole("button", { name: "2" }));
    expect(fetchPage.mock.calls.at(-1)!.slice(1)).toEqual([{ q: "new map" }, "newest", 25]);
    fireEvent.click(screen.getByRole("button", { name: "Oldest" }));
    expect(fetchPage.mock.calls.at(-1)!.slice(1)).toEqual([{ q: "new map" }, "oldest", 0]);
  });

  it("says when nothing was found, and offers a retry after a failure", async () => {
    const pending = answers();
    renderWithI18n(<MessageSearchPanel scope={CHANNEL} />);
    type("zzz");
    await settle();
    await act(async () => pending[0].resolve({ results: [], total: 0 }));
    expect(screen.getByText("No results found")).toBeInTheDocument();
    expect(screen.getByText("Try different keywords or adjust your filters.")).toBeInTheDocument();
    type("zzzz");
    await settle();
    await act(async () => pending[1].reject(new Error("HTTP 500")));
    expect(screen.getByText("Search isn't working right now.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(fetchPage).toHaveBeenCalledTimes(3);
    expect(fetchPage.mock.calls[2][1]).toEqual({ q: "zzzz" });
    await act(async () => pending[2].resolve({ results: [msg("m1", "zzzz")], total: 1 }));
    expect(screen.getByText("1 result")).toBeInTheDocument();
  });

  it("opens a result through the prop, or by default at its address", async () => {
    const pending = answers();
    const onOpen = vi.fn();
    const { unmount } = renderWithI18n(<MessageSearchPanel scope={CHANNEL} onOpenResult={onOpen} />);
    type("map");
    await settle();
    await act(async () => pending[0].resolve({ results: [msg("m1", "map")], total: 1 }));
    fireEvent.click(document.querySelector('[data-message-id="m1"]')!);
    expect(onOpen).toHaveBeenCalledWith(expect.objectContaining({ id: "m1" }));
    expect(navigateTo).not.toHaveBeenCalled();
    unmount();

    renderWithI18n(<MessageSearchPanel scope={{ kind: "dm", userId: "u_alice" }} />);
    type("map");
    await settle();
    await act(async () => pending[1].resolve({ results: [msg("d1", "map", { channelId: undefined, serverId: undefined, isDirect: true })], total: 1 }));
    const jumps: unknown[] = [];
    const onJump = (e: Event) => jumps.push((e as CustomEvent).detail);
    window.addEventListener("scrollToMessage", onJump);
    fireEvent.click(document.querySelector('[data-message-id="d1"]')!);
    window.removeEventListener("scrollToMessage", onJump);
    expect(navigateTo).toHaveBeenCalledWith("/dm/u_alice?msg=d1");
    expect(jumps).toEqual([{ channelId: "u_alice", messageId: "d1" }]);
  });
});

describe("suggestions", () => {
  const options = () => screen.queryAllByRole("option").map((o) => o.querySelector(".search-suggestion-label")!.textContent);
  const key = (k: string) => fireEvent.keyDown(box(), { key: k });

  it("lists the filters with the hint on an empty box and completes with the keys", async () => {
    answers();
    renderWithI18n(<MessageSearchPanel scope={CHANNEL} />);
    fireEvent.focus(box());
    expect(options()).toEqual(["from:", "mentions:", "has:", "before:", "after:", "on:", "in:", "pinned:true"]);
    expect(screen.getByText("Messages from a user")).toBeInTheDocument();
    expect(screen.getByText("Type a keyword to search, or pick a filter. Tab completes, Esc closes.")).toBeInTheDocument();
    key("ArrowDown");
    key("ArrowDown");
    key("Enter");
    expect(box().value).toBe("mentions:");
    type("gg ha");
    expect(options()).toEqual(["has:"]);
    key("Tab");
    expect(box().value).toBe("gg has:");
    expect(options()).toEqual(["link", "image", "file", "video", "embed", "sticker"]);
    type("gg has:link,i");
    expect(options()).toEqual(["image"]);
    key("Tab");
    expect(box().value).toBe("gg has:link,image ");
    type("on:");
    expect(options()).toEqual(["today", "yesterday", "YYYY-MM-DD"]);
    expect(screen.getByText("e.g. 2026-01-15")).toBeInTheDocument();
    key("Escape");
    expect(options()).toEqual([]);
  });

  it("searches at once on Enter when no suggestion is chosen", async () => {
    answers();
    renderWithI18n(<MessageSearchPanel scope={CHANNEL} />);
    fireEvent.focus(box());
    type("patch");
    key("Enter");
    expect(fetchPage).toHaveBeenCalledTimes(1);
    await settle();
    expect(fetchPage).toHaveBeenCalledTimes(1);
  });
});
