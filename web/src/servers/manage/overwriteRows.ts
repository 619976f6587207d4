// The overwrite editor's rules as plain functions: what a row reads, what a choice writes,
// and who may change it.
import { PERMISSIONS, bAndNot, bHas, bOr, hasPermission, type PermissionSet, type WireOverwrite } from "../permissions";

const ADMIN_OR_MANAGE = [PERMISSIONS.ADMINISTRATOR, PERMISSIONS.MANAGE_CHANNELS];

export type RowState = "allow" | "inherit" | "deny";
export type OverwriteTarget = { id: string; type: "role" | "user" };

/** The wire's target type; anything but a role is one member. */
export const targetTypeOf = (o: Pick<WireOverwrite, "target_type">): "role" | "user" => (o.target_type === "role" ? "role" : "user");

export function findOverwrite(list: readonly WireOverwrite[], target: OverwriteTarget): WireOverwrite | undefined {
  return list.find((o) => o.target_id === target.id && targetTypeOf(o) === target.type);
}

/** Allow when every bit is allowed (even if also denied), else deny when every bit is denied, else inherit. */
export function rowState(overwrite: Pick<WireOverwrite, "allow" | "deny"> | undefined, bits: PermissionSet): RowState {
  if (!overwrite || bits === 0) return "inherit";
  if (bHas(overwrite.allow, bits)) return "allow";
  if (bHas(overwrite.deny, bits)) return "deny";
  return "inherit";
}

/** The list after choosing `choice` for `bits` on the target; the first choice creates its overwrite. */
export function applyChoice(list: readonly WireOverwrite[], target: OverwriteTarget, bits: PermissionSet, choice: RowState): WireOverwrite[] {
  const old = findOverwrite(list, target);
  const base = old ?? { target_id: target.id, target_type: target.type, allow: 0, deny: 0 };
  const next: WireOverwrite = {
    ...base,
    target_type: target.type,
    allow: choice === "allow" ? bOr(base.allow, bits) : bAndNot(base.allow, bits),
    deny: choice === "deny" ? bOr(base.deny, bits) : bAndNot(base.deny, bits),
  };
  return old ? list.map((o) => (o === old ? next : o)) : [...list, next];
}

/**
 * Whether the user may manage overwrites in the scope: a category is judged by the server-level
 * set, a channel by either the server-level set or its own.
 */
export function mayManageScope(serverSet: PermissionSet, channelSet: PermissionSet | null): boolean {
  const manages = (set: PermissionSet) => ADMIN_OR_MANAGE.some((p) => bHas(set, p));
  return manages(serverSet) || (channelSet !== null && manages(channelSet));
}

/** A row can be changed only by someone who manages the scope and holds the row's bits there. */
export function canEditRow(mayManage: boolean, scopeSet: PermissionSet, bits: PermissionSet): boolean {
  return mayManage && hasPermission(scopeSet, bits);
}
