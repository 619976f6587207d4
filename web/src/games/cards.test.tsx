import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";

const desktop = vi.hoisted(() => ({ on: true }));
vi.mock("../host", async (importOriginal) => ({ ...(await importOriginal<object>()), isDesktopHost: () => desktop.on }));
const launched = vi.hoisted(() => [] as string[]);
vi.mock("../host/commands", async (importOriginal) => ({
  ...(await importOriginal<object>()),
  launchSteamApp: async (id: string) => void launched.push(id),
}));
const joins = vi.hoisted(() => ({ urls: [] as string[], fail: null as unknown }));
vi.mock("../core/api/apiFetch", () => ({
  apiFetch: async (url: string) => {
    joins.urls.push(url);
    if (joins.fail) throw joins.fail;
    return { success: true };
  },
}));
const errors = vi.hoisted(() => [] as string[]);
vi.mock("sonner", () => ({ toast: Object.assign(() => 0, { error: (t: string) => errors.push(t), success: () => 0, dismiss: () => {} }) }));

import { initI18n } from "../i18n";
import { renderWithI18n } from "../i18n/testRender";
import { authState } from "../core/session/authState";
import { replacePresence } from "../social";
import { API_BACKEND } from "../core/api/backends";
import { PlayInviteCard } from "./PlayInviteCard";
import { GameRecapCard } from "./GameRecapCard";

beforeAll(() => initI18n());
beforeEach(() => {
  desktop.on = true;
  launched.length = 0;
  joins.urls.length = 0;
  joins.fail = null;
  errors.length = 0;
  replacePresence({});
  authState.setState({ user: { id: "u_me", name: "Me" } as never });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const minutesAgo = (m: number) => new Date(Date.now() - m * 60_000).toISOString();
const invite = (over: Record<string, unknown> = {}) => ({
  type: "play_invite", gameName: "Ridgeline Tactics", inviterId: "u_cara", inviterName: "Cara", joined: [],
  steamAppId: "3141590", appId: "42", coverHash: "c", iconHash: "i", timestamp: minutesAgo(5), ...over,
});
const buttons = () => screen.queryAllByRole("button").map((b) => b.textContent);

describe("play invite card", () => {
  it.each<[string, Record<string, unknown>, Record<string, unknown> | null, string, string[]]>([
    ["a fresh invite of someone else", {}, null, "Playing now", ["I'm in", "Launch"]],
    ["posted 12 hours and 1 minute ago, whatever the presence", { timestamp: minutesAgo(12 * 60 + 1) }, { activityName: "Ridgeline", activityAppId: "42" }, "Invite ended", []],
    ["an unreadable time", { timestamp: "soon" }, null, "Invite ended", []],
    ["the inviter now plays another game", {}, { activityName: "Other", activityAppId: "7" }, "Invite ended", []],
    ["a Steam app id of 11 digits", { steamAppId: "12345678901" }, null, "Playing now", ["I'm in"]],
    ["the user's own invite", { inviterId: "u_me" }, null, "Playing now", ["Launch"]],
  ])("%s", (_what, over, presence, top, want) => {
    if (presence) replacePresence({ u_cara: { isOnline: true, ...presence } as never });
    renderWithI18n(<PlayInviteCard embed={invite(over)} messageId="m1" />);
    expect(screen.getByText(top, { exact: false })).toBeInTheDocument();
    expect(buttons()).toEqual(want);
  });

  it("has no Launch on the website", () => {
    desktop.on = false;
    renderWithI18n(<PlayInviteCard embed={invite()} messageId="m1" />);
    expect(buttons()).toEqual(["I'm in"]);
  });

  it.each([
    ["for others while live", {}, "Cara wants you in."],
    ["for others once ended", { timestamp: minutesAgo(800) }, "Cara was playing."],
    ["for the inviter with nobody in", { inviterId: "u_me" }, "You asked people in. Nobody yet."],
    ["for the inviter with someone in", { inviterId: "u_me", joined: [{ id: "u_bob", name: "Bob" }] }, "You asked people in."],
    ["with no names", { inviterName: "", timestamp: minutesAgo(800) }, "Someone was playing."],
  ])("second line %s", (_what, over, line) => {
    const { container } = renderWithI18n(<PlayInviteCard embed={invite(over)} messageId="m1" />);
    expect(container.querySelector(".invite-second")?.textContent).toBe(line);
  });

  it("shows the elapsed play time from the inviter's activity start", () => {
    replacePresence({ u_cara: { isOnline: true, activityName: "Ridgeline", activityAppId: "42", activityStartedAt: minutesAgo(75) } as never });
    renderWithI18n(<PlayInviteCard embed={invite()} messageId="m1" />);
    expect(screen.getByText("Playing now · 1 h 15 min")).toBeInTheDocument();
  });

  it("counts who joined: five avatars at most, initials for those without a picture", () => {
    const joined = ["ann", "", "cy", "dee", "eve", "fay", "gus"].map((name, i) => ({ id: `u${i}`, name }));
    const { container } = renderWithI18n(<PlayInviteCard embed={invite({ joined })} messageId="m1" />);
    expect([...container.querySelectorAll(".invite-avatar")].map((a) => a.textContent)).toEqual(["A", "?", "C", "D", "E"]);
    expect(container.querySelector(".invite-count")?.textContent).toBe("+2 · 7 in");
  });

  it("resolves a joiner's picture given as a server path, and falls back to the initial when it fails", () => {
    const joined = [{ id: "u_ann", name: "ann", avatarUrl: "/avatars/ann.png" }];
    const { container } = renderWithI18n(<PlayInviteCard embed={invite({ joined })} messageId="m1" />);
    const img = container.querySelector("img.invite-avatar")!;
    expect(img.getAttribute("src")).toBe(new URL("/avatars/ann.png", API_BACKEND).href);
    fireEvent.error(img);
    expect([...container.querySelectorAll(".invite-avatar")].map((a) => `${a.tagName} ${a.textContent}`)).toEqual(["SPAN A"]);
  });

  it("turns to ended by itself within a minute once the 12 hours run out", () => {
    vi.useFakeTimers({ toFake: ["setInterval", "Date"] });
    renderWithI18n(<PlayInviteCard embed={invite({ timestamp: minutesAgo(719.5) })} messageId="m1" />);
    expect(screen.getByText("Playing now")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(60_000));
    expect(screen.getByText("Invite ended")).toBeInTheDocument();
    expect(buttons()).toEqual([]);
  });

  it("joins at once, starts the game, and posts the toggle with the id encoded", async () => {
    renderWithI18n(<PlayInviteCard embed={invite()} messageId="m/1?x" />);
    fireEvent.click(screen.getByRole("button", { name: "I'm in" }));
    expect(screen.getByRole("button", { pressed: true })).toHaveTextContent("You're in");
    await waitFor(() => expect(launched).toEqual(["3141590"]));
    expect(joins.urls[0]).toMatch(/\/api\/play-invites\/m%2F1%3Fx\/join$/);
  });

  it("restores the shown state and says why when the toggle fails", async () => {
    joins.fail = new Error("offline");
    renderWithI18n(<PlayInviteCard embed={invite({ joined: [{ id: "u_me", name: "Me" }] })} messageId="m1" />);
    fireEvent.click(screen.getByRole("button", { name: /You're in/ }));
    await waitFor(() => expect(errors).toEqual(["Couldn't update the invite."]));
    expect(screen.getByRole("button", { pressed: true })).toHaveTextContent("You're in");
    expect(launched).toEqual([]);
  });
});

describe("recap card", () => {
  const recapEmbed = (over: Record<string, unknown> = {}, recap: Record<string, unknown> = {}) => ({
    type: "game_recap", gameName: "Ridgeline Tactics", inviterId: "u_cara", inviterName: "Cara", steamAppId: "3141590", appId: "42", iconHash: "i",
    recap: { map: "m", mapLabel: "Harbor", mode: "c", modeLabel: "Competitive", result: "win", myScore: 13, theirScore: 9, kills: 21, assists: 4, deaths: 12, headshotPct: 48, mvps: 0, ...recap },
    ...over,
  });

  it.each([
    ["someone else's win", {}, {}, "Cara won on Harbor."],
    ["someone else's draw", {}, { result: "tie" }, "Cara drew on Harbor."],
    ["an unknown result", { inviterName: "" }, { result: "unknown" }, "Someone's match on Harbor."],
    ["the user's own loss", { inviterId: "u_me" }, { result: "loss" }, "You lost on Harbor."],
  ])("%s", (_what, over, recap, line) => {
    const { container } = renderWithI18n(<GameRecapCard embed={recapEmbed(over, recap)} messageId="m1" />);
    expect(container.querySelector(".recap-line")?.textContent).toBe(line);
  });

  it("shows the score, stats without MVPs at 0 and no length, the footer and Play for others", () => {
    const { container } = renderWithI18n(<GameRecapCard embed={recapEmbed()} messageId="m1" />);
    expect(container.querySelector(".recap-card-score")?.textContent).toBe("13–9");
    expect([...container.querySelectorAll(".recap-stat dt")].map((d) => d.textContent)).toEqual(["K / A / D", "Headshots"]);
    expect(screen.getByText("Ridgeline Tactics · Competitive · from their game")).toBeInTheDocument();
    expect(buttons()).toEqual(["Play"]);
  });

  it.each([
    ["an 11-digit Steam app id", { steamAppId: "12345678901" }],
    ["the user's own recap", { inviterId: "u_me" }],
  ])("has no Play with %s", (_what, over) => {
    renderWithI18n(<GameRecapCard embed={recapEmbed(over)} messageId="m1" />);
    expect(buttons()).toEqual([]);
  });

  it("shows nothing without a recap", () => {
    const { container } = renderWithI18n(<GameRecapCard embed={{ type: "game_recap", gameName: "x" }} messageId="m1" />);
    expect(container.innerHTML).toBe("");
  });
});
