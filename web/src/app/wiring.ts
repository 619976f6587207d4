// The main page's composition: which area supplies each step the session and the gateway
// leave to others, and the stores a sign-out resets. Nothing wires itself on import; the
// entry calls wireClient once, before the root mounts.
import { TEST_HOOKS } from "../core/config";
import { socketService } from "../core/gateway/socketService";
import { setSessionHooks, type SignOutReset } from "../core/session/sessionHooks";
import { resetLanguagePacks } from "../core/languagePackState";
import { openConfirmDialog, openPromptDialog, showAlert, showToast } from "../ui/dialogs";
import { closeQuickSwitcher } from "../ui/quickSwitcherStore";
import { resetRootSession } from "./rootHooks";
import { registerGatewayTestHooks } from "./gatewayTestHooks";
import { registerSessionTestHooks } from "./sessionTestHooks";
import { registerTestHook } from "./testHooks";

// Each area adds its per-user store here, in the order they are reset. The send queue's
// entry has whenForced false: a forced local sign-out keeps the unsent messages.
export const SIGN_OUT_RESETS: readonly SignOutReset[] = [
  { name: "root session", reset: resetRootSession, whenForced: true },
  { name: "quick switcher", reset: closeQuickSwitcher, whenForced: true },
  { name: "language packs", reset: resetLanguagePacks, whenForced: true },
];

let wired = false;

export function wireClient(): void {
  if (wired) return;
  wired = true;
  setSessionHooks({
    connectGateway: (userId) => void socketService.connect(userId),
    disconnectGateway: () => socketService.disconnect(),
    signOutResets: SIGN_OUT_RESETS,
  });
  if (TEST_HOOKS) {
    registerTestHook("dialogs", { openConfirmDialog, openPromptDialog, showAlert, showToast });
    registerSessionTestHooks();
    registerGatewayTestHooks();
  }
}
