// Entry point of the backend reachability probe, run once at the start of each page.
import { checkBackendReachability } from "../core/api/reachability";

export function startBackendProbe(): void {
  void checkBackendReachability();
}
