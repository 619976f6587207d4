// The overlay pages' operations on their own window, through the shell's window add-on.
import { hostWindow } from "../host/window";

const own = hostWindow();

/** Inner size in logical pixels. */
export const setWindowSize = (width: number, height: number) => own.setSize(width, height);
export const setAlwaysOnTop = (value: boolean) => own.setAlwaysOnTop(value);
export const hideWindow = () => own.hide();
export const startDragging = () => own.startDragging();
