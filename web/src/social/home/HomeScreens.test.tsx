import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { I18nProvider } from "@lingui/react";
import { i18n } from "@lingui/core";

const apiFetch = vi.fn();
vi.mock("../../core/api/apiFetch", () => ({ apiFetch: (...a: unknown[]) => apiFetch(...a) }));

const { serverStoreState, initialServerFields } = await import("../../servers");
const { authState } = await import("../../core/session/authState");
const { friendState, initialFriendFields } = await import("../friendState");
const { HomePage } = await import("./HomePage");
const { SearchDialog } = await import("./SearchDialog");
const { useNotice, useTimedMarks } = await import("./timers");

beforeAll(() => i18n.loadAndActivate({ locale: "en", messages: {} }));
beforeEach(() => {
  apiFetch.mockReset();
  authState.setState({ user: { id: "me", name: "Mia", username: "mia" } as never, isAuthenticated: true } as never);
  friendState.setState(initialFriendFields(), true);
  serverStoreState.setState(initialServerFields(), true);
});
afterEach(() => vi.useRealTimers());

const inApp = (node: React.ReactNode) =>
  render(
    <I18nProvider i18n={i18n}>
      <MemoryRouter>{node}</MemoryRouter>
    </I18nProvider>,
  );

describe("home page", () => {
  it("150 unread messages read 99+ in the hero and in the top servers", () => {
    serverStoreState.setState({
      servers: [{ id: "s1", name: "Quiet" }, { id: "s2", name: "Busy" }],
      serverChannels: { s2: [{ id: "c1", serverId: "s2", name: "games" }] },
      unreadCounts: { c1: 150 },
    });
    const { container } = inApp(<HomePage />);
    const hero = container.querySelector('[data-hero="server"]')!;
    expect(hero.textContent).toContain("Most active");
    expect(hero.textContent).toContain("99+ new in #games.");
    expect(screen.getByRole("button", { name: "Open #games" })).toBeTruthy();
    const rows = [...container.querySelectorAll(".home-jump-row .home-jump-text")].map((r) => r.textContent);
    expect(rows).toEqual(["Busy99+ new in #games", "QuietQuiet right now"]);
  });

  it("without servers the hero says how to start once the session's list has come, and the summary that all is read", () => {
    const { container } = inApp(<HomePage />);
    // A list not come yet is no sign of a new user: signing in again must not flash the start.
    expect(container.querySelector("[data-hero]")).toBeNull();
    act(() => serverStoreState.setState({ _bulkDataLastLoadedAt: Date.now() }));
    expect(container.querySelector('[data-hero="start"]')!.textContent).toContain("Find your people");
    expect(container.querySelector(".home-summary")!.textContent).toBe("You're all caught up.");
  });
});

describe("search dialog", () => {
  it("a failed search says so and tries again; results list friends and matching messages", async () => {
    vi.useFakeTimers();
    apiFetch.mockRejectedValueOnce(new Error("down")).mockResolvedValueOnce({
      users: [{ userId: "u1", name: "Kai", username: "kai", isFriend: true }],
      conversations: [
        {
          userId: "u2",
          name: "Lea",
          username: "lea",
          messageCount: 5,
          matchingMessages: [1, 2, 3, 4].map((n) => ({ messageId: `m${n}`, contentPreview: `match ${n}` })),
        },
      ],
    });
    vi.spyOn(console, "error").mockImplementation(() => {});
    inApp(<SearchDialog isOpen onClose={() => {}} />);
    expect(screen.getByText("Search your friends and messages.")).toBeTruthy();
    fireEvent.change(screen.getByPlaceholderText("Friends and messages"), { target: { value: "ka" } });
    expect(screen.getByText("Searching…")).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(300));
    expect(screen.getByText("Search isn't working right now.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    await act(() => vi.advanceTimersByTimeAsync(300));
    expect(apiFetch).toHaveBeenCalledTimes(2);
    expect(screen.getByText("FRIEND")).toBeTruthy();
    expect(screen.getByText("5 matching messages")).toBeTruthy();
    expect(screen.queryByText("match 4")).toBeNull();
    expect(screen.getByText("2 more messages")).toBeTruthy();
  });
});

describe("timed texts", () => {
  it("the alert line clears 4 s after its last text; a request mark goes after 2.6 s", () => {
    vi.useFakeTimers();
    const seen: { alert: string | null; marks: Record<string, true> }[] = [];
    let show!: (t: string) => void;
    let mark!: (id: string) => void;
    function Probe() {
      const [alert, setAlert] = useNotice(4000);
      const [marks, setMark] = useTimedMarks(2600);
      show = setAlert;
      mark = setMark;
      seen.push({ alert, marks });
      return null;
    }
    render(<Probe />);
    act(() => {
      show("first");
      mark("u1");
    });
    act(() => vi.advanceTimersByTime(2000));
    act(() => show("second"));
    act(() => vi.advanceTimersByTime(600));
    expect(seen.at(-1)).toEqual({ alert: "second", marks: {} });
    act(() => vi.advanceTimersByTime(3399));
    expect(seen.at(-1)!.alert).toBe("second");
    act(() => vi.advanceTimersByTime(1));
    expect(seen.at(-1)!.alert).toBeNull();
  });
});
