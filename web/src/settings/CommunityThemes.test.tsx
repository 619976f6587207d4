import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeAll, beforeEach, expect, it, vi } from "vitest";
import { apiFetch } from "../core/api/apiFetch";
import { initI18n } from "../i18n";
import { renderWithI18n } from "../i18n/testRender";
import { CommunityThemes } from "./CommunityThemes";

vi.mock("../core/api/apiFetch", () => ({ apiFetch: vi.fn() }));
const fetchMock = vi.mocked(apiFetch);

const themes = [
  { theme_id: "a", name: "Aurora", author_username: "alice", vote_count: 1, has_voted: true, accent_color: "#4fd1c5" },
  { theme_id: "b", name: "Ember", author_name: "Bob", vote_count: 2 },
];

beforeAll(() => initI18n());
beforeEach(() => {
  vi.useFakeTimers();
  fetchMock.mockReset();
  fetchMock.mockImplementation(async (url: string) => (url.includes("/vote-status") ? { hasVoted: false } : { themes, total: 45 }));
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const browseCalls = () => fetchMock.mock.calls.map((c) => String(c[0])).filter((u) => u.includes("/api/themes/browse")).map((u) => new URL(u).search);

it("searches from the first page once typing pauses for 300 ms, and asks each card's vote state once", async () => {
  renderWithI18n(
    <MemoryRouter>
      <CommunityThemes />
    </MemoryRouter>,
  );
  await act(async () => {});
  expect(browseCalls()).toEqual(["?limit=20&offset=0"]);
  expect(screen.getByText("Page 1 of 3")).toBeInTheDocument();
  expect(screen.getByRole("button", { name: /Remove your vote \(1 vote\)/ })).toBeInTheDocument();
  expect(screen.getByRole("button", { name: /Vote for this theme \(2 votes\)/ })).toBeInTheDocument();
  expect(screen.getByRole("link", { name: "alice" })).toHaveAttribute("href", "/profile/alice");

  const box = screen.getByPlaceholderText("Search community themes...");
  for (const word of ["n", "ni", "nig"]) {
    fireEvent.change(box, { target: { value: word } });
    await act(async () => vi.advanceTimersByTime(200));
  }
  expect(browseCalls()).toHaveLength(1);
  await act(async () => vi.advanceTimersByTime(100));
  expect(browseCalls()).toEqual(["?limit=20&offset=0", "?limit=20&offset=0&keyword=nig"]);
  // Only the card without has_voted was asked, and only once over both loads.
  expect(fetchMock.mock.calls.filter((c) => String(c[0]).includes("/vote-status")).map((c) => String(c[0]))).toEqual([expect.stringContaining("/api/themes/b/vote-status")]);
});
