// The messages that loaded messages answer: fetched once each, cached by id, and never
// asked for again once the server says they are gone.
import { apiFetch } from "../../core/api/apiFetch";
import { ApiError } from "../../core/api/apiError";
import { createLogger } from "../../core/logger";
import { findLoadedMessage } from "./messageActions";
import { historyUrl } from "./messageFetch";
import { getMessageState, messageState } from "./messageState";
import type { Message } from "./types";

const log = createLogger("MessageReply");

export const MAX_GONE_PARENTS = 500;

export function markReplyParentGone(id: string): void {
  if (!id) return;
  messageState.setState((s) => {
    const { [id]: _dropped, ...replyMessages } = s.replyMessages;
    const list = s.goneReplyParents.includes(id) ? s.goneReplyParents : [...s.goneReplyParents, id];
    return { goneReplyParents: list.length > MAX_GONE_PARENTS ? list.slice(list.length - MAX_GONE_PARENTS) : list, replyMessages };
  });
}

export const isReplyParentGone = (id: string): boolean => getMessageState().goneReplyParents.includes(id);

function setPending(id: string, on: boolean): void {
  messageState.setState((s) => {
    const pendingReplyFetches = new Set(s.pendingReplyFetches);
    if (on) pendingReplyFetches.add(id);
    else pendingReplyFetches.delete(id);
    return { pendingReplyFetches };
  });
}

export async function fetchReplyMessage(id: string, key: string, isDM: boolean): Promise<Message | null> {
  if (!id || !key) return null;
  const loaded = findLoadedMessage(id, key)?.message ?? getMessageState().replyMessages[id];
  if (loaded && !loaded._placeholder) return loaded;
  const s = getMessageState();
  if (s.goneReplyParents.includes(id) || s.pendingReplyFetches.has(id)) return null;
  setPending(id, true);
  try {
    const res = await apiFetch<{ message?: Message | null }>(historyUrl(key, isDM, id), { cache: "no-store" });
    const message = res?.message;
    if (!message?.id) {
      markReplyParentGone(id);
      return null;
    }
    messageState.setState((x) => ({ replyMessages: { ...x.replyMessages, [id]: message } }));
    return message;
  } catch (e) {
    if (e instanceof ApiError && e.status === 404) markReplyParentGone(id);
    else log.warn(`Could not load replied-to message ${id}:`, e);
    return null;
  } finally {
    setPending(id, false);
  }
}

/** Drops cached copies of messages that a window now holds. */
export function cleanupReplyMessages(ids: readonly string[]): void {
  const cache = getMessageState().replyMessages;
  const drop = ids.filter((id) => id in cache);
  if (drop.length === 0) return;
  const replyMessages = { ...cache };
  for (const id of drop) delete replyMessages[id];
  messageState.setState({ replyMessages });
}
