// The desktop tab's switches while the settings screen is open: the host's start-up and tray
// switches (asked for at every opening) and the game-activity switch. Host failures leave
// the switch as it showed; only a tray that cannot be made is told, since the switch snapping
// back would otherwise say nothing.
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
  /** Turning close-to-tray on failed because no tray icon could be made. */
  trayMissing: boolean;
};

function gameActivityStored(): boolean {
  try {
    return localStorage.getItem(GAME_DETECTION_KEY) !== "false";
  } catch {
    return true;
  }
}

const initial = (): DesktopSwitches => ({ autostart: false, autostartBusy: false, closeToTray: false, startMinimized: false, gameActivity: gameActivityStored(), trayMissing: false });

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

// The host's rejection when the tray icon cannot be created.
const TRAY_FAILURE = "Couldn't create the tray icon: ";

/** null when the call went through, else the host's error text ("" when there is none). */
async function hostCall(call: (c: Awaited<ReturnType<typeof commands>>) => Promise<unknown>): Promise<string | null> {
  if (!isDesktopHost()) return "";
  try {
    await call(await commands());
    return null;
  } catch (e) {
    return typeof e === "string" ? e : "";
  }
}

export async function changeAutostart(enabled: boolean): Promise<void> {
  if (desktopSwitches.getState().autostartBusy) return;
  desktopSwitches.setState({ autostartBusy: true });
  const ok = (await hostCall((c) => c.setAutostartEnabled(enabled))) === null;
  desktopSwitches.setState(ok ? { autostart: enabled, autostartBusy: false } : { autostartBusy: false });
}

export async function changeStartMinimized(enabled: boolean): Promise<void> {
  if ((await hostCall((c) => c.setStartMinimized(enabled))) === null) desktopSwitches.setState({ startMinimized: enabled });
}

export async function changeCloseToTray(enabled: boolean): Promise<void> {
  const error = await hostCall((c) => c.setCloseToTray(enabled));
  if (error === null) desktopSwitches.setState({ closeToTray: enabled, trayMissing: false });
  else desktopSwitches.setState({ trayMissing: enabled && error.startsWith(TRAY_FAILURE) });
}

export function changeGameActivity(enabled: boolean): void {
  desktopSwitches.setState({ gameActivity: enabled });
  try {
    void Promise.resolve(settingsHooks.setActivityDetectionEnabled(enabled)).catch(() => {});
  } catch {
    // The detection reports its own failures.
  }
}
