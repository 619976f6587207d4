// Choice lists of the channel dialogs and menus, as message descriptors the views translate.
import type { MessageDescriptor } from "@lingui/core";
import { msg } from "@lingui/core/macro";
import type { MuteDuration } from "./channelHooks";

export const SLOWMODE_CHOICES: ReadonlyArray<[number, MessageDescriptor]> = [
  [0, msg`Off`],
  [5, msg`5 seconds`],
  [10, msg`10 seconds`],
  [15, msg`15 seconds`],
  [30, msg`30 seconds`],
  [60, msg`1 minute`],
  [120, msg`2 minutes`],
  [300, msg`5 minutes`],
  [600, msg`10 minutes`],
  [900, msg`15 minutes`],
  [1800, msg`30 minutes`],
  [3600, msg`1 hour`],
  [7200, msg`2 hours`],
  [21600, msg`6 hours`],
];

/** A slow mode set elsewhere that the list does not offer. */
export const otherSlowmode = (seconds: number): MessageDescriptor => msg`${seconds} seconds`;

export const CHANNEL_REPORT_REASONS: ReadonlyArray<[string, MessageDescriptor]> = [
  ["spam", msg`Spam`],
  ["harassment", msg`Harassment`],
  ["inappropriate", msg`Inappropriate content`],
  ["other", msg`Something else`],
];

export const MUTE_CHOICES: ReadonlyArray<[MuteDuration, MessageDescriptor]> = [
  ["15m", msg`15 minutes`],
  ["1h", msg`1 hour`],
  ["3h", msg`3 hours`],
  ["8h", msg`8 hours`],
  ["24h", msg`24 hours`],
  ["permanent", msg`Until I unmute`],
];
