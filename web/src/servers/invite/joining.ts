// A join from the dialog, the landing page or discovery: a server that screens its members
// starts in `pending_acceptance` at once, so the server page shows its gate.
import { joinServerByInvite } from "../serverActions";
import { setStatus } from "../screening/screeningState";
import type { Server } from "../types";

export type JoinOutcome =
  | { success: true; serverId: string; screeningRequired: boolean }
  | { success: false; error?: string; cause?: unknown };

export async function joinAndScreen(codeOrId: string, byId: boolean, fallback: Partial<Server> = {}): Promise<JoinOutcome> {
  const r = await joinServerByInvite(codeOrId, byId, fallback);
  if (!r.success || !("serverId" in r) || !r.serverId) return { success: false, error: r.error, cause: "cause" in r ? r.cause : undefined };
  if (r.screeningRequired) setStatus(r.serverId, "pending_acceptance");
  return { success: true, serverId: r.serverId, screeningRequired: !!r.screeningRequired };
}
