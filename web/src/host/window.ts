// Typed calls of the shell's window add-on, on the calling window or on the one named by label.
import { invoke, listen } from "./index";

export type PhysicalSize = { width: number; height: number };
export type PhysicalPosition = { x: number; y: number };
export type Monitor = {
  name: string | null;
  size: PhysicalSize;
  position: PhysicalPosition;
  workArea: { position: PhysicalPosition; size: PhysicalSize };
  scaleFactor: number;
};
/** A size or position in logical pixels unless marked physical. */
export type Unit = "Logical" | "Physical";

export type WindowOptions = {
  label: string;
  /** An app:// page of the program, as a path ("src/x.html"); other addresses are refused. */
  url?: string;
  title?: string;
  width?: number;
  height?: number;
  x?: number;
  y?: number;
  center?: boolean;
  visible?: boolean;
  decorations?: boolean;
  resizable?: boolean;
  focus?: boolean;
  transparent?: boolean;
  alwaysOnTop?: boolean;
  skipTaskbar?: boolean;
};

export type HostWindow = {
  readonly label: string | undefined;
  innerSize(): Promise<PhysicalSize>;
  outerSize(): Promise<PhysicalSize>;
  innerPosition(): Promise<PhysicalPosition>;
  outerPosition(): Promise<PhysicalPosition>;
  scaleFactor(): Promise<number>;
  title(): Promise<string>;
  theme(): Promise<"light" | "dark">;
  currentMonitor(): Promise<Monitor | null>;
  isVisible(): Promise<boolean>;
  isFocused(): Promise<boolean>;
  isMaximized(): Promise<boolean>;
  isMinimized(): Promise<boolean>;
  isFullscreen(): Promise<boolean>;
  isAlwaysOnTop(): Promise<boolean>;
  isDecorated(): Promise<boolean>;
  isResizable(): Promise<boolean>;
  show(): Promise<void>;
  hide(): Promise<void>;
  /** Asks to close, as the window manager's close does; the program decides what happens. */
  close(): Promise<void>;
  minimize(): Promise<void>;
  maximize(): Promise<void>;
  unmaximize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  setFocus(): Promise<void>;
  setAlwaysOnTop(value: boolean): Promise<void>;
  setFullscreen(value: boolean): Promise<void>;
  setIgnoreCursorEvents(value: boolean): Promise<void>;
  setSize(width: number, height: number, unit?: Unit): Promise<void>;
  setPosition(x: number, y: number, unit?: Unit): Promise<void>;
  /** Moves a frameless window with the pointer; call it from a primary-button press. */
  startDragging(): Promise<void>;
};

/** The window add-on on the calling window, or on the window with that label. */
export function hostWindow(label?: string): HostWindow {
  const call = <T>(cmd: string, args: Record<string, unknown> = {}) =>
    invoke<T>(`plugin:window|${cmd}`, label === undefined ? args : { ...args, label });
  const query = <T>(cmd: string) => () => call<T>(cmd);
  const change = (cmd: string) => () => call<void>(cmd);
  const flag = (cmd: string) => (value: boolean) => call<void>(cmd, { value });
  return {
    label,
    innerSize: query("inner_size"),
    outerSize: query("outer_size"),
    innerPosition: query("inner_position"),
    outerPosition: query("outer_position"),
    scaleFactor: query("scale_factor"),
    title: query("title"),
    theme: query("theme"),
    currentMonitor: query("current_monitor"),
    isVisible: query("is_visible"),
    isFocused: query("is_focused"),
    isMaximized: query("is_maximized"),
    isMinimized: query("is_minimized"),
    isFullscreen: query("is_fullscreen"),
    isAlwaysOnTop: query("is_always_on_top"),
    isDecorated: query("is_decorated"),
    isResizable: query("is_resizable"),
    show: change("show"),
    hide: change("hide"),
    close: change("close"),
    minimize: change("minimize"),
    maximize: change("maximize"),
    unmaximize: change("unmaximize"),
    toggleMaximize: change("toggle_maximize"),
    setFocus: change("set_focus"),
    setAlwaysOnTop: flag("set_always_on_top"),
    setFullscreen: flag("set_fullscreen"),
    setIgnoreCursorEvents: flag("set_ignore_cursor_events"),
    setSize: (width, height, type = "Logical") => call("set_size", { value: { type, width, height } }),
    setPosition: (x, y, type = "Logical") => call("set_position", { value: { type, x, y } }),
    startDragging: change("start_dragging"),
  };
}

export const primaryMonitor = () => invoke<Monitor | null>("plugin:window|primary_monitor");
export const availableMonitors = () => invoke<Monitor[]>("plugin:window|available_monitors");
export const cursorPosition = () => invoke<PhysicalPosition>("plugin:window|cursor_position");
/** The labels of the program's open windows. */
export const allWindows = () => invoke<string[]>("plugin:window|get_all_windows");

/** Opens a program page in a new window; a label in use or one of the program's own is refused. */
export function createWindow(options: WindowOptions): Promise<void> {
  return invoke("plugin:window|create", { options });
}

/** Every size change of this window: its inner size in physical pixels. */
export function onResized(handler: (size: PhysicalSize) => void): Promise<() => void> {
  return listen<PhysicalSize>("window://resized", (e) => handler(e.payload));
}
