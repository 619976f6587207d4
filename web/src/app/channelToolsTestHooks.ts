// Test builds only: the channel and category tools, opened without the channel list.
import { openChannelPermissions } from "../servers/manage/ChannelPermissionsModal";
import { openWebhooks } from "../servers/manage/WebhooksDialog";
import { registerTestHook } from "./testHooks";

/** Channels the test page's guide or browser asked to open, oldest first. */
export const openedFromTools: string[] = [];

export function registerChannelToolsTestHooks(): void {
  registerTestHook("channelTools", { openChannelPermissions, openWebhooks, opened: () => [...openedFromTools] });
}
