// Read acknowledgements of direct conversations: the count clears at once, the ack follows
// 3 s later with the newest real message, and the same message is not acknowledged twice
// within 5 s.
import { createLogger } from "../../core/logger";
import { authState } from "../../core/session/authState";
import { getServerState } from "../../servers";
import { getLastMessageId } from "../store/messageActions";
import { getMessageState, messageState } from "../store/messageState";
import { clearDmUnreadCount, isSuspended, postAck, sendKeepaliveAck, setLastReadAt, setLocalReadState } from "./unreadActions";

const log = createLogger("MessageReadAck");

export const DM_ACK_DELAY_MS = 3000;
export const DM_REPEAT_WINDOW_MS = 5000;

const pointerOf = (peer: string): string | null => getLastMessageId(peer) ?? getServerState().localReadMessageIds[peer] ?? null;

function dropTimer(peer: string): void {
  const { [peer]: t, ...rest } = getMessageState()._ackTimers;
  if (t) clearTimeout(t);
  messageState.setState({ _ackTimers: rest });
}

export function updateReadStatus(peer: string): { success: boolean; error?: string } {
  if (!authState.getState().user?.id) return { success: false, error: "Not authenticated" };
  // Marked unread: it stays so until the user leaves it or reads it on another device.
  if (isSuspended(peer)) return { success: true };
  clearDmUnreadCount(peer);
  setLastReadAt(peer, new Date().toISOString());
  const newest = getLastMessageId(peer);
  const last = getMessageState()._lastAckedDm[peer];
  if (newest && last && last.messageId === newest && Date.now() - last.time < DM_REPEAT_WINDOW_MS) return { success: true };
  dropTimer(peer);
  const timer = setTimeout(() => {
    const { [peer]: _fired, ...rest } = getMessageState()._ackTimers;
    messageState.setState({ _ackTimers: rest });
    const messageId = pointerOf(peer);
    if (!messageId) return;
    messageState.setState((s) => ({ _lastAckedDm: { ...s._lastAckedDm, [peer]: { messageId, time: Date.now() } } }));
    setLocalReadState(peer, messageId);
    postAck({ channelId: peer, messageId, isDm: true }).catch((e: unknown) => log.warn(`Direct ack failed for ${peer}:`, e));
  }, DM_ACK_DELAY_MS);
  messageState.setState((s) => ({ _ackTimers: { ...s._ackTimers, [peer]: timer } }));
  return { success: true };
}

/** Every pending direct ack now, as keep-alive requests (the page may be going away). */
export function flushPendingAcks(): void {
  const timers = getMessageState()._ackTimers;
  for (const [peer, t] of Object.entries(timers)) {
    clearTimeout(t);
    const messageId = pointerOf(peer);
    if (messageId) sendKeepaliveAck({ channelId: peer, messageId, isDm: true });
  }
  messageState.setState({ _ackTimers: {} });
}
