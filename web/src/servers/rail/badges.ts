// The numbers on rail icons and on the drawer button.
import type { Channel } from "../types";

export const capped = (n: number, cap: number) => (n > cap ? `${cap}+` : String(n));

/** The larger of the server's unread total and its channels' positive mention counts. */
export function serverUnread(serverId: string, totals: Record<string, number>, mentions: Record<string, number>, channels: readonly Channel[] | undefined): number {
  let mentioned = 0;
  for (const c of channels ?? []) {
    const m = mentions[c.id] ?? 0;
    if (m > 0) mentioned += m;
  }
  return Math.max(totals[serverId] ?? 0, mentioned);
}
