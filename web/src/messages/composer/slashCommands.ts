// The built-in slash commands: text commands rewrite the message, `gif` and `nick` act and
// send nothing, an unknown command is sent as typed.
import { t } from "@lingui/core/macro";
import { apiFetch } from "../../core/api/apiFetch";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { showError, showSuccessToast } from "../../ui/dialogs";
import { composerHooks } from "./composerHooks";

export type SlashCommand = { name: string; description: string; serverOnly?: boolean };

export const SHRUG = "¯\\_(ツ)_/¯";
export const TABLEFLIP = "(╯°□°)╯︵ ┻━┻";
export const UNFLIP = "┬─┬ ノ( ゜-゜ノ)";

export function slashCommands(inServer: boolean): SlashCommand[] {
  const all: SlashCommand[] = [
    { name: "shrug", description: t`Appends ¯\_(ツ)_/¯ to your message` },
    { name: "tableflip", description: t`Appends (╯°□°)╯︵ ┻━┻ to your message` },
    { name: "unflip", description: t`Appends ┬─┬ ノ( ゜-゜ノ) to your message` },
    { name: "me", description: t`Sends an action message in italics` },
    { name: "spoiler", description: t`Wraps your message in spoiler tags` },
    { name: "gif", description: t`Search for a GIF to send` },
    { name: "nick", description: t`Change your server nickname`, serverOnly: true },
  ];
  return all.filter((c) => inServer || !c.serverOnly);
}

/** The command word and its argument of a text beginning with `/`, else null. */
export function parseSlash(text: string): { name: string; arg: string } | null {
  const m = /^\/(\S+)(?:\s+([\s\S]*))?$/.exec(text);
  return m ? { name: m[1]!.toLowerCase(), arg: m[2] ?? "" } : null;
}

const append = (arg: string, tail: string) => (arg ? `${arg} ${tail}` : tail);

/** The message a text command makes, or null when `name` is not one. */
export function textCommand(name: string, arg: string): string | null {
  switch (name) {
    case "shrug":
      return append(arg, SHRUG);
    case "tableflip":
      return append(arg, TABLEFLIP);
    case "unflip":
      return append(arg, UNFLIP);
    case "me":
      return `*${arg}*`;
    case "spoiler":
      return `||${arg}||`;
    default:
      return null;
  }
}

export type SlashContext = { serverId: string | null; userId: string | null };
/** `send`: send this text instead; `done`: the command acted, nothing is sent. */
export type SlashOutcome = { kind: "send"; text: string } | { kind: "done" };

export async function changeNickname(serverId: string, userId: string, raw: string): Promise<boolean> {
  const nickname = raw.trim();
  try {
    await apiFetch(API_ENDPOINTS.UPDATE_MEMBER_NICKNAME(serverId, userId), { method: "PATCH", body: { nickname } });
    showSuccessToast(nickname ? t`Nickname changed to ${nickname}` : t`Nickname removed`);
    return true;
  } catch {
    void showError(t`Error`, t`Failed to change nickname`);
    return false;
  }
}

export async function runSlashCommand(text: string, ctx: SlashContext): Promise<SlashOutcome> {
  const parsed = parseSlash(text);
  if (!parsed) return { kind: "send", text };
  const { name, arg } = parsed;
  const made = textCommand(name, arg);
  if (made !== null) return { kind: "send", text: made };
  if (name === "gif") {
    composerHooks.openGifPicker();
    return { kind: "done" };
  }
  if (name === "nick" && ctx.serverId && ctx.userId) {
    await changeNickname(ctx.serverId, ctx.userId, arg);
    return { kind: "done" };
  }
  return { kind: "send", text };
}
