// The cached queries that server events make stale.
import type { RouterContext } from "../core/gateway/eventRouter";

export const SERVER_LIST_KEY = ["userData", "servers"] as const;
export const PERMISSIONS_KEY = ["permissions"] as const;
export const serverPermissionsKey = (serverId: string) => ["permissions", "server", serverId] as const;

export function invalidate(ctx: RouterContext | undefined, key: readonly unknown[]): void {
  void ctx?.queryClient?.invalidateQueries({ queryKey: [...key] });
}

export const invalidateServerList = (ctx?: RouterContext) => invalidate(ctx, SERVER_LIST_KEY);
export const invalidatePermissions = (ctx?: RouterContext, serverId?: string) =>
  invalidate(ctx, serverId ? serverPermissionsKey(serverId) : PERMISSIONS_KEY);
