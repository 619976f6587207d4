import { afterEach, describe, expect, it, vi } from "vitest";
import { KeybindManager, matchesCombo } from "./keybinds";

afterEach(() => {
  KeybindManager.destroy();
  document.body.replaceChildren();
});

function press(target: Element, init: KeyboardEventInit): KeyboardEvent {
  const e = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(e);
  return e;
}

function setUp() {
  const calls: string[] = [];
  for (const id of ["quick_switcher", "scroll_chat_up", "mark_channel_read", "search"]) KeybindManager.register(id, () => calls.push(id));
  KeybindManager.register("toggle_hotkeys", () => (KeybindManager.isPaused() ? KeybindManager.resume() : KeybindManager.pause()));
  KeybindManager.init();
  const input = document.createElement("textarea");
  document.body.append(input);
  input.focus();
  return { calls, input };
}

describe("dispatch", () => {
  it("from a text field: Ctrl+K and Escape act, PageUp does not", () => {
    const { calls, input } = setUp();
    expect(press(input, { key: "K", ctrlKey: true }).defaultPrevented).toBe(true);
    expect(press(input, { key: "PageUp" }).defaultPrevented).toBe(false);
    press(input, { key: "Escape" });
    press(document.body, { key: "PageUp" });
    expect(calls).toEqual(["quick_switcher", "mark_channel_read", "scroll_chat_up"]);
  });

  it("Ctrl+/ pauses everything but itself, and resumes", () => {
    const { calls } = setUp();
    press(document.body, { key: "/", ctrlKey: true });
    press(document.body, { key: "k", ctrlKey: true });
    press(document.body, { key: "/", ctrlKey: true });
    press(document.body, { key: "k", ctrlKey: true });
    expect(calls).toEqual(["quick_switcher"]);
  });

  it("skips a matching action without a handler or whose target is gone", () => {
    const { calls } = setUp();
    KeybindManager.register("upload_file", () => calls.push("upload"), () => false);
    expect(press(document.body, { key: "u", ctrlKey: true, shiftKey: true }).defaultPrevented).toBe(false);
    expect(press(document.body, { key: "Control", ctrlKey: true }).defaultPrevented).toBe(false);
    expect(calls).toEqual([]);
  });

  it("logs a throwing handler and still consumes the press", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    KeybindManager.register("search", () => {
      throw new Error("boom");
    });
    KeybindManager.init();
    expect(press(document.body, { key: "f", ctrlKey: true }).defaultPrevented).toBe(true);
    expect(error.mock.calls[0].join(" ")).toContain("Handler error for search:");
  });
});

describe("matching", () => {
  it.each([
    [{ key: "k", ctrlKey: true }, { key: "k", ctrl: true }, false, true],
    [{ key: "k", ctrlKey: true, shiftKey: true }, { key: "k", ctrl: true }, false, false],
    [{ key: "k", metaKey: true }, { key: "k", ctrl: true }, true, true],
    [{ key: "k", ctrlKey: true }, { key: "k", ctrl: true }, true, false],
    [{ key: "k", ctrlKey: true, metaKey: true }, { key: "k", ctrl: true }, false, true],
    [{ key: "k", ctrlKey: true }, { key: "k", ctrl: true, meta: true }, false, false],
    [{ key: "ArrowUp", altKey: true }, { key: "ArrowUp", alt: true }, false, true],
  ])("%o against %o (mac %s) → %s", (e, combo, mac, want) => {
    expect(matchesCombo({ ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...e }, combo, mac)).toBe(want);
  });
});
