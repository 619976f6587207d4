// Which entries a message's menu offers, in their order. Pure, so the rules read as a table.
import type { Message } from "../store/types";

export type MenuEntry =
  | "reply"
  | "copy-text"
  | "edit"
  | "create-thread"
  | "pin"
  | "save"
  | "copy-link"
  | "mark-unread"
  | "toggle-embeds"
  | "forward"
  | "report"
  | "select"
  | "delete"
  | "copy-id";

export type MenuFacts = {
  message: Pick<Message, "content" | "senderId" | "embeds" | "threadInfo">;
  currentUserId: string | null;
  isDM: boolean;
  /** A server text channel (threads start only there). */
  isTextChannel: boolean;
  canManageMessages: boolean;
  canManageChannels: boolean;
  /** May pin in this server channel (never in a direct conversation). */
  canPin: boolean;
  developerMode: boolean;
  /** The slots filled by later screens. */
  threadsAvailable: boolean;
  forwardAvailable: boolean;
  reportAvailable: boolean;
};

/** Whether "Create Thread" shows: a server text channel, a user who may manage channels, no thread yet. */
export function mayCreateThread(f: Pick<MenuFacts, "message" | "isDM" | "isTextChannel" | "canManageChannels" | "threadsAvailable">): boolean {
  return f.threadsAvailable && !f.isDM && f.isTextChannel && f.canManageChannels && !f.message.threadInfo?.postId;
}

export function messageMenuEntries(f: MenuFacts): MenuEntry[] {
  const own = !!f.currentUserId && f.message.senderId === f.currentUserId;
  const out: MenuEntry[] = ["reply"];
  if (f.message.content?.trim()) out.push("copy-text");
  if (own) out.push("edit");
  if (mayCreateThread(f)) out.push("create-thread");
  if (!f.isDM && f.canPin) out.push("pin");
  out.push("save", "copy-link", "mark-unread");
  if ((f.message.embeds?.length ?? 0) > 0) out.push("toggle-embeds");
  if (!f.isDM && f.forwardAvailable) out.push("forward");
  if (!f.isDM && !own && f.reportAvailable) out.push("report");
  if (!f.isDM && f.canManageMessages) out.push("select");
  if (own || (!f.isDM && f.canManageMessages)) out.push("delete");
  if (f.developerMode) out.push("copy-id");
  return out;
}

/** The address a copied link opens: the conversation with the message in view. */
export function messageLink(appUrl: string, c: { isDM: boolean; peerId: string | null; serverId: string | null; channelId: string | null }, messageId: string): string {
  const base = appUrl.replace(/\/+$/, "");
  const id = encodeURIComponent(messageId);
  if (c.isDM) return `${base}/dm/${encodeURIComponent(c.peerId ?? "")}?msg=${id}`;
  return `${base}/servers/${encodeURIComponent(c.serverId ?? "")}/channels/${encodeURIComponent(c.channelId ?? "")}?msg=${id}`;
}
