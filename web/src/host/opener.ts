// Hands an address to the desktop's handler. Only mailto:, tel:, http and https addresses are
// admitted; anything else is refused by the shell.
import { invoke } from "./index";

export function openUrl(url: string): Promise<void> {
  return invoke("plugin:shell|open", { path: url });
}
