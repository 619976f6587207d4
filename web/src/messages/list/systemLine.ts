// What kind of row a message is, and the text of a system line.
import { t } from "@lingui/core/macro";
import { MESSAGE_KIND, messageKind, type Message } from "../store/types";

export type RowKind = "message" | "call" | "system";

export function rowKind(m: Pick<Message, "messageType" | "systemMessageData">): RowKind {
  // A forwarded message is an ordinary one with a header.
  if (m.messageType === "forwarded") return "message";
  if (m.messageType === "system") return "system";
  const kind = messageKind(m);
  if (kind === MESSAGE_KIND.CALL) return "call";
  return kind === 0 || kind === MESSAGE_KIND.REPLY ? "message" : "system";
}

export type SystemSegment = { style: "plain" | "bold" | "struck" | "arrow"; text: string };

const plain = (text: string): SystemSegment => ({ style: "plain", text });
const bold = (text: string): SystemSegment => ({ style: "bold", text });

/** The segments of a system line, read left to right. */
export function systemLine(m: Pick<Message, "content" | "messageType" | "systemMessageData">): SystemSegment[] {
  const text = m.content?.trim();
  if (text) return [plain(m.content as string)];
  const d = m.systemMessageData ?? {};
  const actor = bold(d.pinnedByName || d.userName || t`Someone`);
  const target = bold(d.targetName || t`someone`);
  switch (messageKind(m)) {
    case MESSAGE_KIND.CHANNEL_PINNED_MESSAGE:
      return [actor, plain(" " + t`pinned a message to this channel.`)];
    case MESSAGE_KIND.USER_JOIN:
      return [actor, plain(" " + t`joined the server.`)];
    case MESSAGE_KIND.RECIPIENT_ADD:
      return [actor, plain(" " + t`added` + " "), target, plain(" " + t`to the group.`)];
    case MESSAGE_KIND.RECIPIENT_REMOVE:
      return [actor, plain(" " + t`removed` + " "), target, plain(" " + t`from the group.`)];
    case MESSAGE_KIND.CALL:
      return [actor, plain(" " + t`started a call.`)];
    case MESSAGE_KIND.CHANNEL_NAME_CHANGE:
      return [
        actor,
        plain(" " + t`changed the channel name:` + " "),
        { style: "struck", text: d.oldName ?? "" },
        { style: "arrow", text: " → " },
        bold(d.newName ?? ""),
      ];
    case MESSAGE_KIND.CHANNEL_ICON_CHANGE:
      return [actor, plain(" " + t`changed the channel icon.`)];
    case MESSAGE_KIND.GAME:
      return [plain(t`Game result`)];
    default:
      return [plain(t`System message`)];
  }
}
