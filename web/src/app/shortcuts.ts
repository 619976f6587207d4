// The shortcut handlers the signed-in application registers: each counts only while its
// target exists (a server or channel to step to, a chat input, an upload button).
import { KeybindManager } from "../core/keybinds";
import { openQuickSwitcher } from "../ui/quickSwitcherStore";
import { rootHooks } from "./rootHooks";

const STEPPABLE = new Set(["text", "announcement"]);

/** The server and channel of a path like /servers/{id}/channels/{channelId}. */
export function currentPlace(pathname: string): { serverId: string | null; channelId: string | null } {
  const m = /^\/servers\/([^/]+)(?:\/channels\/([^/]+))?/.exec(pathname);
  const dec = (s: string | undefined) => {
    if (!s) return null;
    try {
      return decodeURIComponent(s);
    } catch {
      return null;
    }
  };
  return { serverId: dec(m?.[1]), channelId: dec(m?.[2]) };
}

function serverStep(pathname: string, by: number): string | null {
  const { serverId } = currentPlace(pathname);
  const servers = rootHooks.getServers();
  const i = servers.findIndex((s) => s.id === serverId);
  const next = i < 0 ? undefined : servers[i + by];
  return next ? `/servers/${encodeURIComponent(next.id)}` : null;
}

function channelStep(pathname: string, by: number): string | null {
  const { serverId, channelId } = currentPlace(pathname);
  if (!serverId) return null;
  const channels = (rootHooks.getChannelMap().get(serverId) ?? []).filter((c) => !c.type || STEPPABLE.has(c.type));
  const i = channels.findIndex((c) => c.id === channelId);
  const next = i < 0 ? undefined : channels[i + by];
  return next ? `/servers/${encodeURIComponent(serverId)}/channels/${encodeURIComponent(next.id)}` : null;
}

const el = (selector: string) => document.querySelector<HTMLElement>(selector);

export function registerShortcuts(navigate: (to: string) => void, pathname: () => string): void {
  const m = KeybindManager;
  const step = (id: string, find: (p: string, by: number) => string | null, by: number) =>
    m.register(
      id,
      () => {
        const to = find(pathname(), by);
        if (to) navigate(to);
      },
      () => find(pathname(), by) !== null,
    );
  m.register("quick_switcher", openQuickSwitcher);
  m.register("search", openQuickSwitcher);
  m.register("toggle_settings", () => navigate("/settings"));
  m.register("go_home", () => navigate("/"));
  step("navigate_server_up", serverStep, -1);
  step("navigate_server_down", serverStep, 1);
  step("navigate_channel_up", channelStep, -1);
  step("navigate_channel_down", channelStep, 1);
  m.register("focus_chat_input", () => el("[data-chat-input]")?.focus(), () => el("[data-chat-input]") !== null);
  const scroll = (top: number) => el(".messages-container")?.scrollBy({ top, behavior: "smooth" });
  m.register("scroll_chat_up", () => scroll(-300), () => el(".messages-container") !== null);
  m.register("scroll_chat_down", () => scroll(300), () => el(".messages-container") !== null);
  m.register(
    "mark_channel_read",
    () => {
      const { channelId } = currentPlace(pathname());
      if (channelId) rootHooks.markChannelAsRead(channelId);
    },
    () => currentPlace(pathname()).channelId !== null,
  );
  m.register("upload_file", () => el("[data-file-upload]")?.click(), () => el("[data-file-upload]") !== null);
  m.register("toggle_hotkeys", () => (m.isPaused() ? m.resume() : m.pause()));
  m.init();
}
