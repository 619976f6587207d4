// The title strip's window buttons, through the window add-on and the program's close path.
import { getCloseToTray, handleCloseRequest } from "../../host/commands";
import { hostWindow } from "../../host/window";
import { callAdapter } from "../../calls";
import { createLogger } from "../../core/logger";

const log = createLogger("TitleStrip");

export async function minimizeWindow(): Promise<void> {
  await hostWindow().minimize().catch((e: unknown) => log.warn("minimize failed:", e));
}

/** Full screen is left first; only a normal window toggles maximisation. */
export async function maximizeWindow(): Promise<void> {
  const w = hostWindow();
  try {
    if (await w.isFullscreen()) await w.setFullscreen(false);
    else await w.toggleMaximize();
  } catch (e) {
    log.warn("maximize failed:", e);
  }
}

/** Whether the button reads "Restore": maximised or full screen. */
export async function readRestorable(): Promise<boolean> {
  const w = hostWindow();
  const [max, full] = await Promise.all([w.isMaximized().catch(() => false), w.isFullscreen().catch(() => false)]);
  return max || full;
}

/**
 * Without close-to-tray the program is about to exit, so the call is left first. The host
 * then hides or exits; if it cannot be asked, the window closes directly.
 */
export async function closeWindow(): Promise<void> {
  const toTray = await getCloseToTray().then(
    (v) => v === true,
    () => false,
  );
  if (!toTray) {
    try {
      callAdapter.leaveBestEffort();
    } catch (e) {
      log.warn("leaving the call failed:", e);
    }
  }
  try {
    await handleCloseRequest();
  } catch (e) {
    log.warn("handle_close_request failed:", e);
    await hostWindow().close().catch(() => {});
  }
}
