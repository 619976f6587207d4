// The desktop tab's switches while the settings screen is open: the host's start-up and tray
// switches (asked for at every opening) and the game-activity switch. Host failures are
// silent; the switch keeps what it showed.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { isDesktopHost } from "../host";
import { settingsHooks } from "./settingsHooks";

export const GAME_DETECTION_KEY = "corvel-game-detection";

export type DesktopSwitches = {
  autostart: boolean;
  autostartBusy: boolean;
  closeToTray: boolean;
  startMinimized: boolean;
  gameActivity: boolean;
};

function gameActivityStored(): boolean {
  try {
    return localStorage.getItem(GAME_DETECTION_KEY) !== "false";
  } catch {
    return true;
  }
}

const initial = (): DesktopSwitches => ({ autostart: false, autostartBusy: false, closeToTray: false, startMinimized: false, gameActivity: gameActivityStored() });

export const desktopSwitches = createStore<DesktopSwitches>()(initial);
export const useDesktopSwitches = <T,>(select: (s: DesktopSwitches) => T): T => useStore(desktopSwitches, select);

// The bridge's clients load with the first call that needs them.
const commands = () => import("../host/commands");

let generation = 0;

/** Back to the start values, then (in the desktop shell) the host's three answers, all at once. */
export async function loadDesktopSwitches(): Promise<void> {
  const mine = ++generation;
  desktopSwitches.setState(initial(), true);
  if (!isDesktopHost()) return;
  const c = await commands();
  const [autostart, closeToTray, startMinimized] = await Promise.allSettled([c.getAutostartEnabled(), c.getCloseToTray(), c.getStartMinimized()]);
  if (mine !== generation) return;
  const next: Partial<DesktopSwitches> = {};
  if (autostart.status === "fulfilled") next.autostart = autostart.value === true;
  if (closeToTray.status === "fulfilled") next.closeToTray = closeToTray.value === true;
  if (startMinimized.status === "fulfilled") next.startMinimized = startMinimized.value === true;
  desktopSwitches.setState(next);
}

/** Stops a load still on its way from writing into a screen that has closed. */
export function dropDesktopSwitchLoad(): void {
  generation++;
}

async function hostCall(call: (c: Awaited<ReturnType<typeof commands>>) => Promise<unknown>): Promise<boolean> {
  if (!isDesktopHost()) return false;
  try {
    await call(await commands());
    return true;
  } catch {
    return false;
  }
}

export async function changeAutostart(enabled: boolean): Promise<void> {
  if (desktopSwitches.getState().autostartBusy) return;
  desktopSwitches.setState({ autostartBusy: true });
  const ok = await hostCall((c) => c.setAutostartEnabled(enabled));
  desktopSwitches.setState(ok ? { autostart: enabled, autostartBusy: false } : { autostartBusy: false });
}

export async function changeStartMinimized(enabled: boolean): Promise<void> {
  if (await hostCall((c) => c.setStartMinimized(enabled))) desktopSwitches.setState({ startMinimized: enabled });
}

export async function changeCloseToTray(enabled: boolean): Promise<void> {
  if (await hostCall((c) => c.setCloseToTray(enabled))) desktopSwitches.setState({ closeToTray: enabled });
}

export function changeGameActivity(enabled: boolean): void {
  desktopSwitches.setState({ gameActivity: enabled });
  try {
    void Promise.resolve(settingsHooks.setActivityDetectionEnabled(enabled)).catch(() => {});
  } catch {
    // The detection reports its own failures.
  }
}
