// The one-line text of a call record: who called whom, how it ended and for how long.
import { t } from "@lingui/core/macro";
import type { CallData, Message } from "../store/types";

/** The record's call data; JSON text that cannot be read counts as empty. */
export function readCallData(raw: Message["callData"]): CallData {
  if (raw && typeof raw === "object") return raw;
  if (typeof raw === "string" && raw.trim()) {
    try {
      const v: unknown = JSON.parse(raw);
      if (v && typeof v === "object" && !Array.isArray(v)) return v as CallData;
    } catch {
      /* unreadable: empty */
    }
  }
  return {};
}

export function callDurationText(duration: unknown): string {
  const seconds = typeof duration === "number" ? duration : typeof duration === "string" && duration.trim() ? Number(duration) : NaN;
  if (!Number.isFinite(seconds) || seconds <= 0) return "";
  if (seconds < 60) return t`that lasted a few seconds`;
  const minutes = Math.floor(seconds / 60);
  return minutes === 1 ? t`that lasted ${minutes} minute` : t`that lasted ${minutes} minutes`;
}

export type CallLine = { text: string; status: string; outgoing: boolean; missedIncoming: boolean };

export function callLine(m: Pick<Message, "callData" | "senderId" | "senderName">, currentUserId: string | null): CallLine {
  const data = readCallData(m.callData);
  const status = typeof data.status === "string" && data.status ? data.status : "ended";
  const initiator = data.initiatorId || m.senderId;
  const outgoing = !!currentUserId && initiator === currentUserId;
  const recipientName = m.senderName || t`User`;
  const durationText = callDurationText(data.duration);
  const youCalled = t`You called ${recipientName} (no answer)`;
  const missedFrom = t`Missed call from ${recipientName}`;
  const theyDeclined = t`${recipientName} declined your call`;
  const youDeclined = t`You declined a call from ${recipientName}`;
  const calling = t`Calling ${recipientName}...`;
  let text: string;
  switch (status) {
    case "ongoing":
    case "active":
      text = outgoing ? t`Call in progress with ${recipientName}` : t`Call in progress from ${recipientName}`;
      break;
    case "completed":
    case "ended":
      text = outgoing ? t`Call with ${recipientName} ${durationText}` : t`Call from ${recipientName} ${durationText}`;
      break;
    case "missed":
      text = outgoing ? youCalled : missedFrom;
      break;
    case "missed_incoming":
      text = missedFrom;
      break;
    case "missed_outgoing":
      text = youCalled;
      break;
    case "declined":
      text = outgoing ? theyDeclined : youDeclined;
      break;
    case "declined_incoming":
      text = youDeclined;
      break;
    case "declined_outgoing":
      text = theyDeclined;
      break;
    case "cancelled":
      text = t`Cancelled call to ${recipientName}`;
      break;
    case "ringing":
    case "incoming":
      text = outgoing ? calling : t`${recipientName} is calling...`;
      break;
    case "outgoing":
      text = calling;
      break;
    default:
      text = t`Call with ${recipientName}`;
  }
  const missedIncoming = status === "missed_incoming" || (status === "missed" && !outgoing);
  return { text: text.trim(), status, outgoing, missedIncoming };
}
