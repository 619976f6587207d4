// The reasons a person can be reported for, as the platform names them.
import { msg } from "@lingui/core/macro";
import type { MessageDescriptor } from "@lingui/core";

export const REPORT_REASONS: ReadonlyArray<[string, MessageDescriptor]> = [
  ["harassment", msg`Harassment`],
  ["spam", msg`Spam`],
  ["inappropriate_profile", msg`Inappropriate profile`],
  ["underage", msg`Underage user`],
  ["impersonation", msg`Impersonation`],
  ["threats", msg`Threats or violence`],
  ["nsfw_abuse", msg`NSFW abuse`],
  ["other", msg`Something else`],
];
