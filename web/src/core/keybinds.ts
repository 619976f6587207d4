// Keyboard shortcuts of the main window: the actions with their default combinations, and
// the manager that dispatches key presses to the handlers the application registers.
import { createLogger } from "./logger";

const log = createLogger("KeybindManager");

export type Combo = { key: string; code?: string; ctrl?: boolean; alt?: boolean; shift?: boolean; meta?: boolean };
export type KeybindCategory = "navigation" | "voice" | "messaging" | "system";
export type KeybindAction = { id: string; label: string; category: KeybindCategory; defaultCombo: Combo | null; allowInInput: boolean };

const a = (id: string, label: string, category: KeybindCategory, defaultCombo: Combo | null, allowInInput = false): KeybindAction => ({
  id,
  label,
  category,
  defaultCombo,
  allowInInput,
});

// Order matters: the first matching action with a handler wins.
export const KEYBIND_ACTIONS: readonly KeybindAction[] = [
  a("quick_switcher", "Quick Switcher", "navigation", { key: "k", ctrl: true }),
  a("toggle_settings", "Open Settings", "navigation", { key: ",", ctrl: true }),
  a("navigate_server_up", "Previous Server", "navigation", { key: "ArrowUp", ctrl: true, alt: true }),
  a("navigate_server_down", "Next Server", "navigation", { key: "ArrowDown", ctrl: true, alt: true }),
  a("navigate_channel_up", "Previous Channel", "navigation", { key: "ArrowUp", alt: true }),
  a("navigate_channel_down", "Next Channel", "navigation", { key: "ArrowDown", alt: true }),
  a("go_home", "Go Home", "navigation", { key: "Home", alt: true }),
  a("focus_chat_input", "Focus Chat Input", "navigation", null),
  a("toggle_mute", "Toggle Mute", "voice", { key: "m", ctrl: true, shift: true }),
  a("toggle_deafen", "Toggle Deafen", "voice", { key: "d", ctrl: true, shift: true }),
  a("toggle_video", "Toggle Video", "voice", { key: "v", ctrl: true, shift: true }),
  a("toggle_screen_share", "Toggle Screen Share", "voice", { key: "s", ctrl: true, shift: true }),
  a("push_to_talk", "Push to Talk", "voice", null),
  a("disconnect_voice", "Disconnect from Voice", "voice", null),
  a("scroll_chat_up", "Scroll Chat Up", "messaging", { key: "PageUp" }),
  a("scroll_chat_down", "Scroll Chat Down", "messaging", { key: "PageDown" }),
  a("mark_channel_read", "Mark Channel as Read", "messaging", { key: "Escape" }, true),
  a("upload_file", "Upload File", "messaging", { key: "u", ctrl: true, shift: true }),
  a("toggle_hotkeys", "Toggle Hotkeys", "system", { key: "/", ctrl: true }),
  a("search", "Search", "system", { key: "f", ctrl: true }),
];

const MODIFIER_KEYS = new Set(["Control", "Alt", "Shift", "Meta"]);

export function isMac(): boolean {
  return typeof navigator !== "undefined" && /Mac|iPhone|iPad/.test(navigator.platform || navigator.userAgent);
}

/** The defaults until overrides arrive with the keybind settings. */
export function getCombo(id: string): Combo | null {
  return KEYBIND_ACTIONS.find((x) => x.id === id)?.defaultCombo ?? null;
}

const norm = (k: string) => (k.length === 1 ? k.toLowerCase() : k);

export function matchesCombo(e: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey">, c: Combo, mac = isMac()): boolean {
  if (norm(e.key) !== norm(c.key)) return false;
  const primary = mac ? e.metaKey : e.ctrlKey;
  const other = mac ? e.ctrlKey : e.metaKey;
  if (!!c.ctrl !== primary || !!c.alt !== e.altKey || !!c.shift !== e.shiftKey) return false;
  return !c.meta || other;
}

function isTyping(target: EventTarget | null): boolean {
  const el = (target instanceof Element ? target : null) ?? (typeof document !== "undefined" ? document.activeElement : null);
  if (!el) return false;
  const tag = el.tagName;
  return tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT" || (el as HTMLElement).isContentEditable === true;
}

type Handler = () => void;
/** A handler counts as registered only while its target exists. */
type Entry = { handler: Handler; available?: () => boolean };

class Manager {
  private handlers = new Map<string, Entry>();
  private listening = false;
  private paused = false;

  register(id: string, handler: Handler, available?: () => boolean): void {
    this.handlers.set(id, { handler, available });
  }

  unregister(id: string): void {
    this.handlers.delete(id);
  }

  init(): void {
    if (this.listening) return;
    this.listening = true;
    document.addEventListener("keydown", this.onKey);
  }

  destroy(): void {
    document.removeEventListener("keydown", this.onKey);
    this.listening = false;
    this.handlers.clear();
    this.paused = false;
  }

  getCombo(id: string): Combo | null {
    return getCombo(id);
  }

  isPaused(): boolean {
    return this.paused;
  }

  pause(): void {
    this.paused = true;
  }

  resume(): void {
    this.paused = false;
  }

  /** Exposed for tests; the document listener calls it. */
  dispatch = (e: KeyboardEvent): boolean => {
    if (MODIFIER_KEYS.has(e.key)) return false;
    const typing = isTyping(e.target);
    for (const action of KEYBIND_ACTIONS) {
      if (this.paused && action.id !== "toggle_hotkeys") continue;
      const combo = this.getCombo(action.id);
      if (!combo || !matchesCombo(e, combo)) continue;
      if (typing && !action.allowInInput && !(combo.ctrl || combo.alt || combo.shift || combo.meta)) continue;
      const entry = this.handlers.get(action.id);
      if (!entry || (entry.available && !entry.available())) continue;
      e.preventDefault();
      e.stopPropagation();
      try {
        entry.handler();
      } catch (err) {
        log.error(`Handler error for ${action.id}:`, err);
      }
      return true;
    }
    return false;
  };

  private onKey = (e: KeyboardEvent) => void this.dispatch(e);
}

export const KeybindManager = new Manager();
