// The overwrite editor of one channel or one category.
export type PermissionsTarget = { serverId: string; channelId: string } | { serverId: string; categoryId: string };

export function openChannelPermissions(_target: PermissionsTarget): void {}
