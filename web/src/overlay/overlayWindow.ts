// The overlay pages' operations on their own window, through the shell's window add-on.
import { invoke } from "../host";

/** Inner size in logical pixels. */
export function setWindowSize(width: number, height: number): Promise<unknown> {
  return invoke("plugin:window|set_size", { value: { type: "Logical", width, height } });
}

export function setAlwaysOnTop(value: boolean): Promise<unknown> {
  return invoke("plugin:window|set_always_on_top", { value });
}

export function hideWindow(): Promise<unknown> {
  return invoke("plugin:window|hide");
}

export function startDragging(): Promise<unknown> {
  return invoke("plugin:window|start_dragging");
}
