import { afterEach, describe, expect, it } from "vitest";
import { getShellVersion, getVersion } from "./app";
import { getCurrent, onOpenUrl } from "./deepLink";
import { register } from "./globalShortcut";
import { sendNotification } from "./notification";
import { openUrl } from "./opener";
import { locale } from "./os";
import { installHost, removeHost } from "./testHost";
import { setWebviewZoom, webviewSize } from "./webview";
import { createWindow, hostWindow, onResized } from "./window";

afterEach(removeHost);

describe("typed host clients", () => {
  // The argument shapes the shell's add-ons read; a drift here breaks the call silently.
  it.each<[string, () => Promise<unknown>, string, Record<string, unknown>]>([
    ["own window query", () => hostWindow().isVisible(), "plugin:window|is_visible", {}],
    ["named window change", () => hostWindow("main").setFocus(), "plugin:window|set_focus", { label: "main" }],
    ["logical size", () => hostWindow().setSize(300, 200), "plugin:window|set_size", { value: { type: "Logical", width: 300, height: 200 } }],
    ["physical position", () => hostWindow("overlay").setPosition(4, 5, "Physical"), "plugin:window|set_position", { value: { type: "Physical", x: 4, y: 5 }, label: "overlay" }],
    ["flag", () => hostWindow().setIgnoreCursorEvents(true), "plugin:window|set_ignore_cursor_events", { value: true }],
    ["drag", () => hostWindow().startDragging(), "plugin:window|start_dragging", {}],
    ["new window", () => createWindow({ label: "x", url: "src/x.html" }), "plugin:window|create", { options: { label: "x", url: "src/x.html" } }],
    ["zoom", () => setWebviewZoom(1.25), "plugin:webview|set_webview_zoom", { value: 1.25 }],
    ["named web view", () => webviewSize("overlay"), "plugin:webview|webview_size", { label: "overlay" }],
    ["notification", () => sendNotification({ title: "T", body: "B" }), "plugin:notification|notify", { options: { title: "T", body: "B" } }],
    ["opener", () => openUrl("https://example.com/"), "plugin:shell|open", { path: "https://example.com/" }],
    ["os", () => locale(), "plugin:os|locale", {}],
    ["app version", () => getVersion(), "plugin:app|version", {}],
    ["shell version", () => getShellVersion(), "plugin:app|shell_version", {}],
  ])("%s", async (_name, call, command, args) => {
    const host = installHost();
    await call();
    expect(host.invoke).toHaveBeenCalledWith(command, args);
  });

  it("a shortcut handler sees only its own key, and giving it back stops both ends once", async () => {
    const host = installHost();
    const seen: string[] = [];
    const release = await register("Shift+Backquote", (e) => seen.push(e.state));
    expect(host.invoke).toHaveBeenCalledWith("plugin:global-shortcut|register", { shortcuts: ["Shift+Backquote"] });
    host.fire("global-shortcut://triggered", { shortcut: "F13", id: 2, state: "Pressed" });
    host.fire("global-shortcut://triggered", { shortcut: "Shift+Backquote", id: 1, state: "Pressed" });
    host.fire("global-shortcut://triggered", { shortcut: "Shift+Backquote", id: 1, state: "Released" });
    await release();
    await release();
    host.fire("global-shortcut://triggered", { shortcut: "Shift+Backquote", id: 1, state: "Pressed" });
    expect(seen).toEqual(["Pressed", "Released"]);
    const unregisters = host.invoke.mock.calls.filter(([c]) => c === "plugin:global-shortcut|unregister");
    expect(unregisters).toEqual([["plugin:global-shortcut|unregister", { shortcuts: ["Shift+Backquote"] }]]);
  });

  it("a key another program holds rejects with the host's text and leaves no listener", async () => {
    const host = installHost(async (cmd) => {
      if (cmd === "plugin:global-shortcut|register") throw "BadAccess (attempt to access private resource denied)";
      return null;
    });
    await expect(register("F13", () => {})).rejects.toBe("BadAccess (attempt to access private resource denied)");
    expect(host.listening("global-shortcut://triggered")).toBe(0);
  });

  it.each<[unknown, string[] | null]>([
    [null, null],
    [[], null],
    [["corvel://invite/abc", 7], ["corvel://invite/abc"]],
  ])("the launch links %j read as %j", async (answer, expected) => {
    installHost(async () => answer);
    expect(await getCurrent()).toEqual(expected);
  });

  it("handed-over links and size changes reach their listeners", async () => {
    const host = installHost();
    const links: string[][] = [];
    const sizes: unknown[] = [];
    await onOpenUrl((l) => links.push(l));
    await onResized((s) => sizes.push(s));
    host.fire("deep-link://new-url", ["corvel://dm/1"]);
    host.fire("deep-link://new-url", []);
    host.fire("window://resized", { width: 800, height: 600 });
    expect(links).toEqual([["corvel://dm/1"]]);
    expect(sizes).toEqual([{ width: 800, height: 600 }]);
  });
});
