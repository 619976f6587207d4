// Start of the separate sign-in page: its real path back in the address bar, no chat
// client, and the session restored before its routes render.
import { checkBackendReachability } from "../core/api/reachability";
import { initialize, setClientBoot } from "../core/session/authActions";
import { signInPagePath } from "./AuthHandoffGuard";

export async function startSignInPage(): Promise<void> {
  if (location.pathname === "/auth.html") history.replaceState(history.state, "", signInPagePath(location.search));
  try {
    void checkBackendReachability();
  } catch {
    /* the sign-in page goes on without the banner's first result */
  }
  setClientBoot(false);
  await initialize();
}
