// System-wide keys through the shell's global-shortcut add-on: one "Pressed" per physical press
// and one "Released" per release, delivered to the window that registered the key.
import { invoke, listen } from "./index";

export type ShortcutState = "Pressed" | "Released";
export type ShortcutEvent = { shortcut: string; id: number; state: ShortcutState };

const TRIGGERED = "global-shortcut://triggered";

/**
 * Takes an accelerator such as "Shift+Backquote" or "F13". Rejects with the host's text when the
 * key cannot be taken (another program holds it, or it is registered already). Resolves to the
 * function that gives the key back.
 */
export async function register(
  shortcut: string,
  handler: (event: ShortcutEvent) => void,
): Promise<() => Promise<void>> {
  // Listening first, so a press right after the grab is not lost.
  const stop = await listen<ShortcutEvent>(TRIGGERED, ({ payload }) => {
    if (payload && payload.shortcut === shortcut) handler(payload);
  });
  try {
    await invoke("plugin:global-shortcut|register", { shortcuts: [shortcut] });
  } catch (e) {
    stop();
    throw e;
  }
  let released = false;
  return async () => {
    if (released) return;
    released = true;
    stop();
    await unregister(shortcut);
  };
}

export function unregister(shortcut: string): Promise<void> {
  return invoke("plugin:global-shortcut|unregister", { shortcuts: [shortcut] });
}
