// The page a pending member sees instead of the server: its rules to accept, or the wait
// for an admin's approval.
import type { Server } from "../types";

export type ScreeningGateProps = { server: Server };

export function ScreeningGate(_props: ScreeningGateProps) {
  return null;
}

/** Whether the server page shows the gate instead of the server. */
export function showsScreeningGate(_server: Server, _status: string | null): boolean {
  return false;
}
