// Reads what is on screen while the window has focus: on gaining focus and shortly after
// the open conversation changes, every viewed conversation with unread messages is marked
// read. Blur and hiding flush the pending channel acks.
import { createLogger } from "../../core/logger";
import { getServerState, serverStoreState } from "../../servers";
import { messageState } from "../store/messageState";
import { viewingChannels } from "../store/messageActions";
import { updateReadStatus } from "./messageReadAck";
import { flushAllChannelAcks, isSuspended, liftSuspension, markChannelAsRead } from "./unreadActions";

const log = createLogger("AutoAck");

export const CHANNEL_CHANGE_PASS_MS = 100;

const hasFocus = (): boolean => typeof document !== "undefined" && document.hasFocus();

/** One pass over what is on screen. */
export function autoAckPass(): void {
  if (!hasFocus()) return;
  const s = getServerState();
  const viewed = viewingChannels();
  for (const v of viewed) {
    if (v.isDM) {
      if (!isSuspended(v.id) && (s.dmUnreadCounts[v.id] ?? 0) > 0) updateReadStatus(v.id);
    } else if (!isSuspended(v.id) && (s.unreadCounts[v.id] ?? 0) > 0) void markChannelAsRead(v.id);
  }
  if (viewed.some((v) => v.isDM)) return;
  const current = s.currentChannel?.id;
  if (current && !viewed.some((v) => v.id === current) && !isSuspended(current) && (s.unreadCounts[current] ?? 0) > 0) void markChannelAsRead(current);
}

let started = false;
let passTimer: ReturnType<typeof setTimeout> | null = null;

export function startAutoAck(): void {
  if (started || typeof window === "undefined") return;
  started = true;
  log.log("Starting auto-ack service");
  window.addEventListener("focus", autoAckPass);
  window.addEventListener("blur", flushAllChannelAcks);
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") flushAllChannelAcks();
  });
  const onChange = (left: string | null | undefined) => {
    if (left) liftSuspension(left);
    if (passTimer) clearTimeout(passTimer);
    passTimer = setTimeout(() => {
      passTimer = null;
      autoAckPass();
    }, CHANNEL_CHANGE_PASS_MS);
  };
  serverStoreState.subscribe((now, before) => {
    if (now.currentChannel?.id !== before.currentChannel?.id) onChange(before.currentChannel?.id);
  });
  messageState.subscribe((now, before) => {
    if (now.activeChannelId !== before.activeChannelId) onChange(before.activeChannelId);
  });
}
