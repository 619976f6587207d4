// What the profile page offers for each relationship, and the pieces of its time texts.
import type { RelationshipStatus } from "../friendTypes";

export type ProfileAction = "login" | "edit" | "accept" | "decline" | "add" | "requestSent" | "cancel" | "blocked" | "unblock" | "message" | "remove" | "block";

/** The buttons in order; `null` is a signed-out visitor. */
export function profileActions(relation: RelationshipStatus | null, isBot: boolean): ProfileAction[] {
  if (relation === null) return ["login"];
  if (relation === "self") return ["edit"];
  const out: ProfileAction[] = [];
  if (relation === "pending") out.push("accept", "decline");
  if (relation === "none" && !isBot) out.push("add");
  if (relation === "sent") out.push("requestSent", "cancel");
  if (relation === "blocked") out.push("blocked", "unblock");
  if (relation === "friends" || relation === "none" || relation === "sent" || relation === "pending") out.push("message");
  if (relation === "friends") out.push("remove");
  if (relation !== "blocked" && relation !== "blocked_by") out.push("block");
  return out;
}

export function dmPath(user: { id: string; username?: unknown }): string {
  const name = typeof user.username === "string" ? user.username : "";
  return `/dm/${encodeURIComponent(name || user.id)}`;
}

/** A played duration in minutes as its text's parts. */
export type Played = { kind: "underMinute" } | { kind: "minutes"; m: number } | { kind: "hoursMinutes"; h: number; m: number } | { kind: "hours"; h: number };

export function playedOf(minutes: number): Played {
  if (!(minutes >= 1)) return { kind: "underMinute" };
  const total = Math.floor(minutes);
  const h = Math.floor(total / 60);
  const m = total % 60;
  if (h === 0) return { kind: "minutes", m };
  return m === 0 ? { kind: "hours", h } : { kind: "hoursMinutes", h, m };
}

export const firstDate = (...raw: unknown[]): Date | null => {
  for (const v of raw) {
    if (typeof v !== "string" && typeof v !== "number") continue;
    const d = new Date(v);
    if (!Number.isNaN(d.getTime())) return d;
  }
  return null;
};
