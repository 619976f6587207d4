// The peer of the open direct conversation: the conversation made the active buffer, the
// profile loaded (or taken from the cached user lookup), and the conversation marked read once
// its messages are there.
import { useCallback, useEffect, useState } from "react";
import { t } from "@lingui/core/macro";
import { getMessageState, messageStore, updateReadStatus } from "../../messages";
import { setActiveDmUserId } from "../activeDm";
import { getUserById } from "../../core/session/authFetch";
import { seedPresence } from "../presenceState";
import { fetchUserProfile } from "../userProfileCache";

export const READY_POLL_MS = 100;
export const READY_WAIT_MS = 10_000;

export type Recipient = {
  id: string;
  name: string;
  username: string | null;
  avatarUrl: string | null;
  bio: string | null;
  status: string;
  [field: string]: unknown;
};

const str = (v: unknown): string | null => (typeof v === "string" && v ? v : null);

export function recipientOf(id: string, p: Record<string, unknown>): Recipient {
  const status = str(p.statusType) ?? (p.isOnline === true ? "online" : "offline");
  return { ...p, id, name: str(p.name) ?? "Unknown User", username: str(p.username), avatarUrl: str(p.avatarUrl), bio: str(p.bio), status };
}


export type RecipientState = {
  recipient: Recipient | null;
  userError: string | null;
  messagesError: string | null;
  retryMessages: () => void;
};

export function useRecipientManager(peerId: string | null): RecipientState {
  const [recipient, setRecipient] = useState<Recipient | null>(null);
  const [userError, setUserError] = useState<string | null>(null);
  const [messagesError, setMessagesError] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    setRecipient(null);
    setUserError(null);
    if (!peerId) return;
    let live = true;
    messageStore.setActiveChannel(peerId, true);
    setActiveDmUserId(peerId);
    void (async () => {
      let found: Record<string, unknown> | null = null;
      try {
        found = await fetchUserProfile(peerId);
      } catch {
        found = await getUserById(peerId).catch(() => null);
      }
      if (!live) return;
      if (!found) return setUserError(t`Failed to load user information`);
      const r = recipientOf(peerId, found);
      seedPresence([{ ...found, userId: peerId, statusType: r.status as never }]);
      setRecipient(r);
    })();
    return () => {
      live = false;
      messageStore.clearActiveChannel();
      setActiveDmUserId(null);
    };
  }, [peerId]);

  // The buffer reports ready (or the wait ends): the conversation is read.
  useEffect(() => {
    setMessagesError(null);
    if (!peerId) return;
    const until = Date.now() + READY_WAIT_MS;
    const timer = setInterval(() => {
      const b = messageStore.getBuffer(peerId);
      if (b?.fetchError && !b.ready) {
        clearInterval(timer);
        setMessagesError(t`Failed to load messages. Please check your connection.`);
        return;
      }
      if (b?.ready || Date.now() >= until) {
        clearInterval(timer);
        updateReadStatus(peerId);
      }
    }, READY_POLL_MS);
    return () => clearInterval(timer);
  }, [peerId, attempt]);

  const retryMessages = useCallback(() => {
    if (!peerId) return;
    setMessagesError(null);
    void messageStore.fetchInitialMessages(peerId, true);
    setAttempt((n) => n + 1);
  }, [peerId]);

  return { recipient, userError, messagesError, retryMessages };
}

/** Read again while the page is seen, when a newer message came since the last acknowledgement. */
export function remarkIfNewer(peerId: string): boolean {
  const newest = messageStore.getLastMessageId(peerId);
  if (!newest || getMessageState()._lastAckedDm[peerId]?.messageId === newest) return false;
  updateReadStatus(peerId);
  return true;
}
