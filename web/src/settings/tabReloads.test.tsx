// The session list and the two-factor status load each time their tab is chosen, also when
// it is chosen again while it is shown.
import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { MemoryRouter, Route, Routes, useNavigate } from "react-router";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { apiFetch } from "../core/api/apiFetch";
import { API_ENDPOINTS } from "../core/api/endpoints";
import { initI18n } from "../i18n";
import { renderWithI18n } from "../i18n/testRender";
import Settings from "./Settings";

vi.mock("../core/api/apiFetch", () => ({ apiFetch: vi.fn(async () => ({ success: true, sessions: [], enabled: false })) }));
const fetchMock = vi.mocked(apiFetch);
const loads = (url: string) => fetchMock.mock.calls.filter((c) => c[0] === url).length;

let nav: ReturnType<typeof useNavigate>;
function Nav() {
  nav = useNavigate();
  return null;
}

beforeAll(() => initI18n());
beforeEach(() => fetchMock.mockClear());
afterEach(cleanup);

async function open(path: string) {
  renderWithI18n(
    <QueryClientProvider client={new QueryClient()}>
      <MemoryRouter initialEntries={[path]}>
        <Routes>
          <Route path="/settings/*" element={<Settings />} />
        </Routes>
        <Nav />
      </MemoryRouter>
    </QueryClientProvider>,
  );
  await screen.findByRole("heading", { level: 2 }, { timeout: 10_000 });
}

const choose = (label: string) => act(async () => void fireEvent.click(screen.getByRole("button", { name: label })));
// The tabs load lazily, which takes a while on a busy machine.
const loaded = (url: string, times: number) => vi.waitFor(() => expect(loads(url)).toBe(times), { timeout: 10_000 });

describe("tabs that load what they show", () => {
  it.each([
    ["sessions", "Sessions", API_ENDPOINTS.AUTH_SESSIONS, API_ENDPOINTS.AUTH_TOTP_STATUS],
    ["password", "Password & Security", API_ENDPOINTS.AUTH_TOTP_STATUS, API_ENDPOINTS.AUTH_SESSIONS],
  ])("%s: loads at the start, again when chosen again or by address, and after a visit elsewhere", async (id, label, url, other) => {
    await open(`/settings?tab=${id}`);
    await loaded(url, 1);
    await choose(label);
    await loaded(url, 2);
    await act(async () => void nav(`/settings?tab=${id}`));
    await loaded(url, 3);
    await choose("Themes");
    await choose(label);
    await loaded(url, 4);
    expect(loads(other)).toBe(0);
  }, 30_000);
});
