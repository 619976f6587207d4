// The words for each resolved status, as every dot, list and card shows them.
import { msg } from "@lingui/core/macro";
import type { MessageDescriptor } from "@lingui/core";

export const STATUS_LABELS: Record<"online" | "idle" | "dnd" | "offline", MessageDescriptor> = {
  online: msg`Online`,
  idle: msg`Idle`,
  dnd: msg`Do Not Disturb`,
  offline: msg`Offline`,
};
