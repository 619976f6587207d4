import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installHost, removeHost } from "../../host/testHost";
import { callAdapter, setCallAdapter } from "../../calls";
import { closeWindow, maximizeWindow } from "./windowActions";
import { followFrameColor, isWindowsAgent, toHexColor } from "./frameColor";

type Answers = Record<string, unknown>;
const host = (answers: Answers) =>
  installHost(async (cmd) => {
    const a = answers[cmd];
    if (a instanceof Error) throw a.message;
    return a ?? null;
  });
const commands = (h: ReturnType<typeof installHost>) => h.invoke.mock.calls.map((c) => c[0]);

describe("window buttons", () => {
  const leave = vi.fn();
  const original = { ...callAdapter };
  beforeEach(() => setCallAdapter({ leaveBestEffort: leave }));
  afterEach(() => {
    setCallAdapter(original);
    leave.mockReset();
    removeHost();
  });

  it.each([
    ["close-to-tray off: the call is left, then the host decides", { get_close_to_tray: false }, true, ["get_close_to_tray", "handle_close_request"]],
    ["close-to-tray on: no leave", { get_close_to_tray: true }, false, ["get_close_to_tray", "handle_close_request"]],
    ["an unanswerable close-to-tray counts as off", { get_close_to_tray: new Error("nope") }, true, ["get_close_to_tray", "handle_close_request"]],
    ["a failed close request closes the window", { get_close_to_tray: false, handle_close_request: new Error("gone") }, true, ["get_close_to_tray", "handle_close_request", "plugin:window|close"]],
  ])("%s", async (_name, answers, left, sent) => {
    const h = host(answers);
    leave.mockImplementation(() => expect(commands(h)).toEqual(["get_close_to_tray"]));
    await closeWindow();
    expect(leave).toHaveBeenCalledTimes(left ? 1 : 0);
    expect(commands(h)).toEqual(sent);
  });

  it("a leave that throws still closes", async () => {
    const h = host({ get_close_to_tray: false });
    leave.mockImplementation(() => {
      throw new Error("no call");
    });
    await closeWindow();
    expect(commands(h)).toEqual(["get_close_to_tray", "handle_close_request"]);
  });

  it.each([
    [true, "plugin:window|set_fullscreen"],
    [false, "plugin:window|toggle_maximize"],
  ])("Maximize when full screen is %s sends %s", async (full, cmd) => {
    const h = host({ "plugin:window|is_fullscreen": full });
    await maximizeWindow();
    expect(commands(h)).toEqual(["plugin:window|is_fullscreen", cmd]);
    if (full) expect(h.invoke.mock.calls[1][1]).toEqual({ value: false });
  });
});

describe("frame colour", () => {
  afterEach(() => {
    removeHost();
    document.documentElement.removeAttribute("style");
  });

  it.each([
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15", false],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15", false],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Edg/120", true],
  ])("%s → Windows %s", (agent, windows) => {
    expect(isWindowsAgent(agent)).toBe(windows);
  });

  it("is never sent outside Windows, and sent once per colour on Windows", async () => {
    const h = host({});
    document.documentElement.style.setProperty("--bg-strip", "#0B0C0F");
    followFrameColor("Mozilla/5.0 (X11; Linux x86_64)")();
    expect(h.invoke).not.toHaveBeenCalled();
    const stop = followFrameColor("Mozilla/5.0 (Windows NT 10.0)");
    document.documentElement.setAttribute("data-theme", "nord");
    await new Promise((r) => setTimeout(r, 50));
    stop();
    expect(h.invoke.mock.calls).toEqual([["set_window_frame_color", { color: "#0b0c0f" }]]);
  });

  it.each([
    ["#AbCdEf", "#abcdef"],
    [" #abc", "#aabbcc"],
    ["rgb(11, 12, 15)", "#0b0c0f"],
    ["rgba(255,0,0,0.5)", "#ff0000"],
    ["var(--x)", null],
    ["", null],
  ])("%s → %s", (value, hex) => {
    expect(toHexColor(value)).toBe(hex);
  });
});
