// Operations on one message of the list that go straight to the server: the reaction toggle.
import { useCallback } from "react";
import { t } from "@lingui/core/macro";
import { apiFetch } from "../../core/api/apiFetch";
import { API_ENDPOINTS } from "../../core/api/endpoints";
import { authState } from "../../core/session/authState";
import { showError } from "../../ui/dialogs";
import { messageActionSlots } from "./actionSlots";
import type { ConversationRef } from "./listContext";

/** The name the reaction is posted under: the account's name, else its username, else "User". */
export function reactionUserName(user: { name?: unknown; username?: unknown } | null | undefined): string {
  const pick = (v: unknown) => (typeof v === "string" && v.trim() ? v : null);
  return pick(user?.name) ?? pick(user?.username) ?? "User";
}

/**
 * Toggles the user's reaction; the change itself arrives as a realtime event. Without a key
 * the picker opens for the message instead.
 */
export async function toggleReaction(conversation: Pick<ConversationRef, "isDM" | "peerId">, messageId: string, key: string | null | undefined, remove: boolean): Promise<boolean> {
  if (!key) {
    messageActionSlots.openReactionPicker?.(messageId);
    return false;
  }
  const body: Record<string, unknown> = { messageId, reactionType: key, userName: reactionUserName(authState.getState().user) };
  if (conversation.isDM && conversation.peerId) body.receiverId = conversation.peerId;
  try {
    await apiFetch(API_ENDPOINTS.MESSAGE_REACT, { method: "POST", body });
    return true;
  } catch {
    void showError(t`Reaction failed`, t`Couldn't ${remove ? t`remove` : t`add`} reaction. Try again.`);
    return false;
  }
}

export function useMessageOperations(conversation: Pick<ConversationRef, "isDM" | "peerId">) {
  const { isDM, peerId } = conversation;
  const handleReaction = useCallback(
    (messageId: string, key: string | null | undefined, remove: boolean) => toggleReaction({ isDM, peerId }, messageId, key, remove),
    [isDM, peerId],
  );
  return { handleReaction };
}
