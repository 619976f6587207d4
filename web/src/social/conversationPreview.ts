// The one line a conversation row shows for its last message.
import { t } from "@lingui/core/macro";

type CallInfo = { status?: string; duration?: number };
type PreviewAttachment = { contentType?: string; mimeType?: string; fileType?: string; filename?: string; name?: string };

export type PreviewSource = {
  content?: string | null;
  contentPreview?: string | null;
  messageType?: string | number;
  callData?: CallInfo | string | null;
  attachments?: readonly PreviewAttachment[] | null;
};

const filled = (s: string | null | undefined): string | null => (typeof s === "string" && s.trim() !== "" ? s : null);

function callInfo(m: PreviewSource): CallInfo | null {
  if (m.callData === undefined || m.callData === null) return m.messageType === "call" ? {} : null;
  if (typeof m.callData === "string") {
    try {
      const parsed: unknown = JSON.parse(m.callData);
      return parsed && typeof parsed === "object" ? (parsed as CallInfo) : {};
    } catch {
      return {};
    }
  }
  return m.callData;
}

function callText(call: CallInfo): string {
  switch (call.status) {
    case "missed":
    case "unanswered":
      return t`Missed voice call`;
    case "declined":
      return t`Declined voice call`;
    case "cancelled":
    case "canceled":
      return t`Cancelled voice call`;
  }
  const seconds = Number(call.duration);
  if (Number.isFinite(seconds) && seconds > 0) {
    const m = Math.floor(seconds / 60);
    const s = Math.floor(seconds % 60);
    return t`Voice call — ${m}m ${s}s`;
  }
  return t`Voice call`;
}

function attachmentText(list: readonly PreviewAttachment[]): string {
  const n = list.length;
  if (n > 1) return t`${n} attachments`;
  const a = list[0]!;
  const type = (a.contentType || a.mimeType || "").toLowerCase();
  const kind = (a.fileType || "").toLowerCase();
  if (type === "image/gif" || kind === "gif") return t`GIF`;
  if (type.startsWith("image/") || kind === "image") return t`Image`;
  if (type.startsWith("video/") || kind === "video") return t`Video`;
  if (type.startsWith("audio/") || kind === "audio") return t`Audio`;
  return filled(a.filename) ?? filled(a.name) ?? t`Attachment`;
}

/** The message's text; without one, what the call or the attachments were; else empty. */
export function conversationPreview(m: PreviewSource): string {
  const text = filled(m.contentPreview) ?? filled(m.content);
  if (text) return text;
  const call = callInfo(m);
  if (call) return callText(call);
  if (m.attachments && m.attachments.length > 0) return attachmentText(m.attachments);
  return "";
}
