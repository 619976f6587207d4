import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { cleanup, fireEvent, screen } from "@testing-library/react";
import { renderWithI18n } from "../i18n/testRender";
import { initI18n } from "../i18n";
import { BannedNotice, ServerTagPill } from "./BannedNotice";

beforeAll(() => initI18n());
afterEach(cleanup);

describe("BannedNotice", () => {
  it.each([
    ["a valid date", "2026-03-04T12:00:00Z", /^This account was removed from Corvel on .*2026.*\.$/],
    ["no date", null, /^This account was removed from Corvel\.$/],
    ["an invalid date", "not a date", /^This account was removed from Corvel\.$/],
  ])("with %s", (_n, bannedAt, line) => {
    renderWithI18n(<BannedNotice bannedAt={bannedAt} />);
    const note = screen.getByRole("note");
    expect(note).toHaveTextContent("Account banned");
    expect(note.querySelector(".banned-notice-text")?.textContent).toMatch(line);
  });
});

describe("ServerTagPill", () => {
  it("shows the name with its tooltip and hides an icon that fails to load", () => {
    const { container } = renderWithI18n(<ServerTagPill tag={{ name: "GG", iconUrl: "/x.png" }} />);
    const pill = container.querySelector(".server-tag-pill")!;
    expect(pill).toHaveAttribute("title", "GG — from a server this user belongs to");
    fireEvent.error(pill.querySelector("img")!);
    expect(pill.querySelector("img")).toBeNull();
    expect(pill).toHaveTextContent("GG");
  });

  it("draws nothing without a name", () => {
    const { container } = renderWithI18n(<ServerTagPill tag={{ name: "", iconUrl: "/x.png" }} />);
    expect(container).toBeEmptyDOMElement();
  });
});
