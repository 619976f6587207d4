// A call record: one line with an icon, who called whom and how it ended, and the time.
import { memo } from "react";
import { useLingui as useLocale } from "@lingui/react";
import type { Message } from "../store/types";
import { callLine, readCallData } from "./callText";
import { formatFullTimestamp, formatMessageTime } from "./timeLabels";
import { CallInIcon, CallOutIcon } from "../../ui/icons";

export type CallMessageProps = { message: Message; currentUserId: string | null };

function CallMessageView({ message: m, currentUserId }: CallMessageProps) {
  // Texts come from the locale; a switch redraws the line.
  useLocale();
  const line = callLine(m, currentUserId);
  const when = m.createdAt ?? m.timestamp ?? "";
  return (
    <div className={`call-message${line.missedIncoming ? " call-missed" : ""}`} data-call-status={line.status}>
      <span className="call-message-icon" aria-hidden="true">
        {line.outgoing ? <CallOutIcon /> : <CallInIcon />}
      </span>
      <span className="call-message-text">{line.text}</span>
      <time className="call-message-time" dateTime={when} title={formatFullTimestamp(when)}>
        {formatMessageTime(when)}
      </time>
    </div>
  );
}

// Redrawn only when the call itself or the name shown changes.
function sameCall(a: CallMessageProps, b: CallMessageProps): boolean {
  if (a.currentUserId !== b.currentUserId || a.message.senderName !== b.message.senderName) return false;
  if (a.message.callData === b.message.callData) return true;
  const x = readCallData(a.message.callData);
  const y = readCallData(b.message.callData);
  return x.callId === y.callId && x.status === y.status && x.duration === y.duration;
}

export const CallMessage = memo(CallMessageView, sameCall);
