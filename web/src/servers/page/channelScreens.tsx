// The screens of channel types that later work brings (calendar, tasks, thread posts);
// until their owners set them, the page shows an empty pane.
import type { ComponentType } from "react";

export type ChannelScreenProps = { serverId: string; channelId: string };
const Empty = ({ channelId }: ChannelScreenProps) => <div className="server-screen-empty" data-channel-screen={channelId} />;

export const channelScreens: Record<"calendar" | "tasks" | "threads", ComponentType<ChannelScreenProps>> = { calendar: Empty, tasks: Empty, threads: Empty };

export function setChannelScreens(screens: Partial<typeof channelScreens>): void {
  Object.assign(channelScreens, screens);
}
