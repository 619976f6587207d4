// The webhooks of one channel.
export function openWebhooks(_serverId: string, _channelId: string): void {}
