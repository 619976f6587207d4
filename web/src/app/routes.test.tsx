import { act, cleanup, waitFor } from "@testing-library/react";
import { MemoryRouter, useLocation, useRoutes } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../i18n";
import { renderWithI18n } from "../i18n/testRender";
import { installHost, removeHost } from "../host/testHost";
import { previewAddress, SIGNED_IN_ROUTES, SIGNED_OUT_ROUTES } from "./routes";

vi.mock("../servers/page/ServerPage", () => ({ ServerPage: () => <div data-screen="server-page" /> }));

let where = "";
function Probe({ table }: { table: typeof SIGNED_IN_ROUTES }) {
  const loc = useLocation();
  where = loc.pathname + loc.search + loc.hash;
  return useRoutes(table);
}

async function landing(table: typeof SIGNED_IN_ROUTES, path: string): Promise<string> {
  renderWithI18n(
    <MemoryRouter initialEntries={[path]}>
      <Probe table={table} />
    </MemoryRouter>,
  );
  await act(async () => {});
  return where;
}

beforeEach(() => initI18n());
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("signed-in redirects", () => {
  it.each([
    ["/server/7/channels/9?x=1", "/servers/7/channels/9?x=1"],
    ["/server/7#top", "/servers/7#top"],
    ["/servers/5/members", "/servers/5/settings?tab=members"],
    ["/servers/5/bans", "/servers/5/settings?tab=banned"],
    ["/servers/5/edit", "/servers/5/settings?tab=general"],
    ["/servers/5/notifications", "/servers/5/settings?tab=notifications"],
    ["/inbox", "/notifications"],
    ["/register", "/dashboard"],
    ["/", "/dashboard"],
    ["/nowhere/at/all", "/dashboard"],
    ["/servers/5/channels/9/threads/p1", "/servers/5/channels/9/threads/p1"],
  ])("%s → %s", async (from, to) => {
    expect(await landing(SIGNED_IN_ROUTES, from)).toBe(to);
  });
});

describe("the server page's addresses", () => {
  it.each(["/servers/5", "/servers/5/channels/9", "/servers/5/channels/9/threads", "/servers/5/channels/9/threads/p1"])("%s shows the server page", async (path) => {
    expect(await landing(SIGNED_IN_ROUTES, path)).toBe(path);
    await waitFor(() => expect(document.querySelector("[data-screen]")?.getAttribute("data-screen")).toBe("server-page"));
  });
});

describe("signed-out table (desktop shell)", () => {
  beforeEach(() => void installHost());
  afterEach(() => removeHost());

  it("hands a server preview to the browser once and shows the sign-in page", async () => {
    const host = installHost();
    expect(await landing(SIGNED_OUT_ROUTES, "/servers/7/channels/9")).toBe("/login");
    expect(host.invoke.mock.calls).toEqual([["plugin:shell|open", { path: previewAddress("7") }]]);
    expect(previewAddress("a/b")).toMatch(/[^/]\/server\/a%2Fb$/);
  });

  it.each([
    ["/", "/login"],
    ["/dashboard", "/login"],
    ["/forgot-password", "/forgot-password"],
    ["/profile/u1", "/profile/u1"],
  ])("%s → %s", async (from, to) => {
    expect(await landing(SIGNED_OUT_ROUTES, from)).toBe(to);
  });
});
