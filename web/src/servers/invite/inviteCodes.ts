// Invite links and codes, and the texts of refused joins.
import { t } from "@lingui/core/macro";
import { ApiError } from "../../core/api/apiError";
import { APP_URL } from "../../core/config";

export const inviteLink = (code: string) => `${APP_URL.replace(/\/+$/, "")}/invite/${code}`;

/** The code of a pasted link, or the trimmed text as it stands. */
export function inviteCodeFrom(text: string): string {
  const m = /\/invite\/([A-Za-z0-9]+)/.exec(text);
  return m ? m[1] : text.trim();
}

const str = (v: unknown) => (typeof v === "string" ? v.trim() : "");

export function formatJoinError(error: unknown, fallback: string = t`Failed to join server`): string {
  if (error instanceof ApiError && error.body && typeof error.body === "object" && typeof (error.body as { type?: unknown }).type === "string") {
    const body = error.body as { type: string; message?: unknown; reason?: unknown };
    const message = str(body.message);
    switch (body.type) {
      case "server_lockdown": {
        const reason = str(body.reason);
        return reason ? t`This server is in raid lockdown (${reason}). Try again later.` : t`This server is in raid lockdown. Try again later.`;
      }
      case "verification_email_required":
        return t`This server requires a verified email. Verify your email and try again.`;
      case "verification_account_age":
        return message || t`This server requires older accounts than yours.`;
      case "verification_check_failed":
        return message || t`Could not verify your account state. Try again in a moment.`;
      case "user_banned":
        return t`You are banned from this server.`;
      case "invite_code_not_found":
        return t`This invite is invalid or has been deleted.`;
      case "invite_code_expired":
        return t`This invite has expired. Ask for a new one.`;
      case "server_not_public":
        return t`This server is private — you need an invite link to join.`;
      case "server_join_limit":
        return message || t`You've joined too many servers today. Try again tomorrow.`;
      case "server_not_found":
        return t`Server not found.`;
      default:
        return message || fallback;
    }
  }
  if (error instanceof Error && error.message) return error.message;
  return fallback;
}
