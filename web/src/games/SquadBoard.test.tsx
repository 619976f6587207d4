import { afterEach, beforeAll, beforeEach, expect, it } from "vitest";
import { cleanup, fireEvent, screen } from "@testing-library/react";
import { API_BACKEND } from "../core/api/backends";
import { generatedAvatar } from "../social";
import { initI18n } from "../i18n";
import { renderWithI18n } from "../i18n/testRender";
import { authState } from "../core/session/authState";
import { callAdapter, setCallAdapter } from "../calls";
import { initialIntegrationFields, integrationStore, type SquadState } from "./integrationStore";
import { SquadBoard } from "./SquadBoard";

const original = { ...callAdapter };
const state = (health: number, alive = true, money = 1250): SquadState => ({
  team: "CT", map: "m", alive, helmet: false, health, armor: 0, money, equipValue: 0, roundKills: 0, kills: 0, assists: 0, deaths: 0,
});

beforeAll(() => initI18n());
beforeEach(() => {
  authState.setState({ user: { id: "u_me", avatarUrl: "" } as never });
  setCallAdapter({ inCall: () => true, currentCallId: () => "call-1", voiceMember: (id) => (id === "u_ann" ? { userName: "Ann", userAvatar: null } : null) });
  integrationStore.setState(initialIntegrationFields());
});
afterEach(() => {
  cleanup();
  setCallAdapter(original);
});

const rows = () =>
  [...document.querySelectorAll(".squad-row")].map((r) => ({
    name: r.querySelector(".squad-name span")?.textContent,
    dead: !!r.querySelector(".squad-dead"),
    opacity: (r as HTMLElement).style.opacity,
    bar: (r.querySelector(".squad-health-fill") as HTMLElement | null)?.style.width ?? null,
    tone: r.querySelector(".squad-health-fill")?.getAttribute("data-tone") ?? null,
    money: r.querySelector(".squad-money")?.textContent,
  }));

it("lists the user first, then teammates by voice name or as Teammate, with health, life and money", () => {
  integrationStore.setState({
    squadCallId: "call-1",
    live: { cs2: { map: "m", mode: "x", squad: state(150) } },
    squad: { u_ann: { gameId: "cs2", state: state(50) }, u_zed: { gameId: "cs2", state: state(0, false, 0) } },
  });
  renderWithI18n(<SquadBoard />);
  expect(screen.getByRole("region", { name: "Squad" })).toBeInTheDocument();
  expect(rows()).toEqual([
    { name: "You", dead: false, opacity: "", bar: "100%", tone: "online", money: "$1,250" },
    { name: "Ann", dead: false, opacity: "", bar: "50%", tone: "idle", money: "$1,250" },
    { name: "Teammate", dead: true, opacity: "0.6", bar: null, tone: null, money: "$0" },
  ]);
  expect(document.querySelector(".squad-money")?.getAttribute("title")).toBe("Money");
});

it.each([
  ["an empty board, though the user's match carries a squad", true, {}],
  ["outside a call", false, { u_ann: { gameId: "cs2", state: state(50) } }],
])("shows nothing for %s", (_what, inCall, squad) => {
  setCallAdapter({ inCall: () => inCall });
  integrationStore.setState({ live: { cs2: { map: "m", mode: "x", squad: state(90) } }, squad });
  const { container } = renderWithI18n(<SquadBoard />);
  expect(container.innerHTML).toBe("");
});

it("resolves a teammate's picture given as a server path, and draws the generated one when it fails", () => {
  setCallAdapter({ inCall: () => true, currentCallId: () => "call-1", voiceMember: () => ({ userName: "Ann", userAvatar: "/avatars/ann.png" }) });
  integrationStore.setState({ squadCallId: "call-1", live: {}, squad: { u_ann: { gameId: "cs2", state: state(50) } } });
  renderWithI18n(<SquadBoard />);
  const picture = () => document.querySelector(".squad-row img.squad-avatar")!;
  expect(picture().getAttribute("src")).toBe(new URL("/avatars/ann.png", API_BACKEND).href);
  fireEvent.error(picture());
  expect(picture().getAttribute("src")).toBe(generatedAvatar("u_ann"));
});
