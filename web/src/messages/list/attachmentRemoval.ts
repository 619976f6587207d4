// Removing one attachment from an own message: asked first, and when it is all the message
// holds, offered as deleting the whole message instead.
import { t } from "@lingui/core/macro";
import { showConfirm, showError } from "../../ui/dialogs";
import { deleteMessage } from "../send/messageSend";
import type { Message } from "../store/types";
import type { ListContextValue, RemoveAttachmentOutcome } from "./listContext";

async function offerDelete(m: Message, key: string): Promise<void> {
  const ask = await showConfirm(t`Delete message`, t`That is the only thing in this message, so removing it would leave nothing behind. Delete the whole message instead?`, t`Delete`);
  if (!ask.isConfirmed) return;
  const res = await deleteMessage(m.id, key);
  if (!res.success) void showError(t`Delete failed`, t`Couldn't delete message. Try again.`);
}

export async function confirmRemoveAttachment(m: Message, index: number, ctx: ListContextValue): Promise<void> {
  const attachment = m.attachments?.[index];
  // A placeholder has no file to remove yet.
  if (!attachment?.url) return;
  const label = attachment.filename || t`this attachment`;
  const ask = await showConfirm(t`Remove attachment`, t`Remove ${label} from this message? The file is deleted and cannot be recovered.`, t`Remove`);
  if (!ask.isConfirmed) return;
  const others = (m.attachments ?? []).filter((_, i) => i !== index && !!m.attachments?.[i]?.url);
  if (others.length === 0 && !m.content?.trim()) return offerDelete(m, ctx.conversation.key);
  let outcome: RemoveAttachmentOutcome | void;
  try {
    outcome = await ctx.handlers.handleRemoveAttachment(m.id, attachment);
  } catch (e) {
    outcome = { success: false, error: e instanceof Error ? e.message : "" };
  }
  if (!outcome) return;
  if (outcome.wouldEmptyMessage) return offerDelete(m, ctx.conversation.key);
  if (!outcome.success) void showError(t`Couldn't remove attachment`, outcome.error || t`Please try again.`);
}
