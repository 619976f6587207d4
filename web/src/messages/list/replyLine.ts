// The line above a reply: which copy of the parent to show, its text cut to fit, or a
// description of what it carries.
import { t } from "@lingui/core/macro";
import { attachmentKind } from "../body/attachments";
import type { Attachment, ForwardedRef, Message, ReplySnapshot } from "../store/types";

export const REPLY_CUT = 80;
/** A `<…>` token this close to its `<` is kept whole by the cut. */
export const TOKEN_KEEP = 40;
const TITLE_CUT = 50;

/** The text cut to `max` characters without splitting a short `<…>` token. */
export function cutReplyText(text: string, max = REPLY_CUT): string {
  if (text.length <= max) return text;
  let cut = max;
  const open = text.lastIndexOf("<", cut - 1);
  if (open >= 0 && text.lastIndexOf(">", cut - 1) < open) {
    const close = text.indexOf(">", open);
    cut = close >= 0 && close - open <= TOKEN_KEEP ? close + 1 : open;
  }
  if (cut >= text.length) return text;
  return text.slice(0, cut).trimEnd() + "…";
}

const cutTitle = (s: string) => (s.length > TITLE_CUT ? s.slice(0, TITLE_CUT) + "…" : s);
const str = (v: unknown): string => (typeof v === "string" ? v.trim() : "");

/** What a parent without text carries, in words. */
export function describeContent(m: Pick<Message, "attachments" | "embeds" | "stickerItems">): string {
  const files = Array.isArray(m.attachments) ? m.attachments.filter(Boolean) : [];
  if (files.length > 1) return t`${files.length} Attachments`;
  if (files.length === 1) {
    const kind = kindOf(files[0]);
    return kind === "image" ? t`Image` : kind === "video" ? t`Video` : t`Attachment`;
  }
  const embeds = Array.isArray(m.embeds) ? m.embeds.filter((e) => e && typeof e === "object") : [];
  const first = embeds[0] as Record<string, unknown> | undefined;
  if (first && (first.type === "gifv" || first.type === "gif")) return t`GIF`;
  if (Array.isArray(m.stickerItems) && m.stickerItems.length > 0) return t`Sticker`;
  if (first) {
    const name = (o: unknown) => (o && typeof o === "object" ? str((o as { name?: unknown }).name) : "");
    const label = str(first.title) || str(first.gameName) || name(first.author) || name(first.provider);
    if (label) return cutTitle(label);
    return first.type === "link" || first.type === "article" ? t`Link` : t`Embed`;
  }
  return t`No content`;
}

// A snapshot's placeholder attachment is described by the first file's type.
function kindOf(a: Attachment): string {
  if (a.isPlaceholder && a.contentType) return a.contentType.split("/")[0];
  return attachmentKind(a);
}

/** The reply snapshot as an object, or null (a forwarded reference is no snapshot). */
export function readReplySnapshot(raw: Message["replySnapshot"]): ReplySnapshot | null {
  let v: unknown = raw;
  if (typeof raw === "string") {
    try {
      v = JSON.parse(raw);
    } catch {
      return null;
    }
  }
  if (!v || typeof v !== "object" || Array.isArray(v) || "authorName" in v) return null;
  return v as ReplySnapshot;
}

/** A forwarded message's reference: `forwardedFrom`, else a snapshot holding one. */
export function readForwardedRef(m: Pick<Message, "forwardedFrom" | "replySnapshot">): ForwardedRef | null {
  if (m.forwardedFrom && typeof m.forwardedFrom === "object") return m.forwardedFrom;
  let v: unknown = m.replySnapshot;
  if (typeof v === "string") {
    try {
      v = JSON.parse(v);
    } catch {
      return null;
    }
  }
  return v && typeof v === "object" && "authorName" in v ? (v as ForwardedRef) : null;
}

function fromSnapshot(id: string, s: ReplySnapshot): Message {
  const count = Math.max(0, Math.floor(Number(s.attachmentCount) || 0));
  const attachments: Attachment[] = Array.from({ length: count }, (_, i) => ({
    url: null,
    filename: i === 0 ? (s.firstAttachment?.filename ?? "") : "",
    contentType: i === 0 ? s.firstAttachment?.contentType : undefined,
    isPlaceholder: true,
  }));
  return { id, senderId: s.senderId, senderName: s.senderName, senderAvatar: s.senderAvatar ?? s.avatarUrl, content: s.content ?? "", mentions: s.mentions, attachments };
}

export type ReplySources = {
  isGone: (id: string) => boolean;
  /** A copy in the loaded conversation windows. */
  inLists: (id: string) => Message | null;
  inCache: (id: string) => Message | null;
};

export type ReplyParent =
  | { state: "deleted"; fetch: false }
  | { state: "loading"; fetch: true }
  | { state: "shown"; parent: Message; fetch: boolean };

const usable = (m: Message | null): m is Message => !!m && !m._placeholder && !m._deleted;

/** The parent to draw for a reply, and whether it should be fetched. */
export function resolveReplyParent(m: Pick<Message, "replyToId" | "replySnapshot">, src: ReplySources): ReplyParent | null {
  const id = m.replyToId;
  if (!id) return null;
  if (src.isGone(id)) return { state: "deleted", fetch: false };
  const snapshot = readReplySnapshot(m.replySnapshot);
  if (snapshot) {
    const parent = fromSnapshot(id, snapshot);
    if (parent.content?.trim() || parent.attachments?.length) return { state: "shown", parent, fetch: false };
    const cached = src.inCache(id);
    if (usable(cached)) return { state: "shown", parent: cached, fetch: false };
    return { state: "shown", parent, fetch: true };
  }
  const loaded = src.inLists(id);
  if (usable(loaded)) return { state: "shown", parent: loaded, fetch: false };
  const cached = src.inCache(id);
  if (usable(cached)) return { state: "shown", parent: cached, fetch: false };
  return { state: "loading", fetch: true };
}

/** The words the reply line shows for its parent. */
export function replyPreviewText(parent: Pick<Message, "content" | "attachments" | "embeds" | "stickerItems">): string {
  const text = parent.content ?? "";
  return text.trim() ? cutReplyText(text) : describeContent(parent);
}
