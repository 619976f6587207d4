// PERMISSION_UPDATE: the user's seed for one server changed (roles, the user's roles,
// overwrites), or the user just joined it.
import type { RouterContext } from "../core/gateway/eventRouter";
import { gatewayHooks } from "../core/gateway/gatewayHooks";
import { createLogger } from "../core/logger";
import { permissionState, setPermissionSeeds, updateMyRoleIds, updateServerSeed } from "./permissionState";
import { invalidatePermissions } from "./queries";
import { getServerState, setServerState } from "./serverStoreState";
import type { Role } from "./permissions";
import type { Server } from "./types";

const log = createLogger("PermissionProcessor");
const MEMBER_REFRESH_MS = 400;
type P = Record<string, unknown>;
const obj = (v: unknown): P => (v && typeof v === "object" && !Array.isArray(v) ? (v as P) : {});

let memberRefresh: ReturnType<typeof setTimeout> | null = null;

function scheduleMemberRefresh(serverId: string): void {
  if (memberRefresh) clearTimeout(memberRefresh);
  memberRefresh = setTimeout(() => {
    memberRefresh = null;
    if (getServerState().currentServer?.id !== serverId) return;
    const range = gatewayHooks.subscribedMemberRange();
    gatewayHooks.requestMemberRange(range && range.serverId === serverId ? range : { serverId, start: 0, end: 99 });
  }, MEMBER_REFRESH_MS);
}

function patchDisplay(serverId: string, seed: P, affectedUserId: unknown, affectedRoleIds: unknown): void {
  const roles = Array.isArray(seed.roles) ? (seed.roles as Role[]) : [];
  const named = roles.filter((r) => typeof r?.name === "string" && r.name);
  const hasAffected = typeof affectedUserId === "string" && affectedUserId && Array.isArray(affectedRoleIds);
  if (!named.length && !hasAffected) return;
  const fix = (server: Server): Server => {
    const next = { ...server };
    if (named.length) next.custom_roles = named.map(({ id, name, color, position, hoist }) => ({ id, name, color, position, hoist }));
    if (hasAffected) next.member_roles = { ...server.member_roles, [affectedUserId as string]: affectedRoleIds as string[] };
    return next;
  };
  const s = getServerState();
  const patch: Partial<typeof s> = { servers: s.servers.map((x) => (x.id === serverId ? fix(x) : x)) };
  if (s.currentServer?.id === serverId) patch.currentServer = fix(s.currentServer);
  setServerState(patch);
  if (s.currentServer?.id === serverId) scheduleMemberRefresh(serverId);
}

export function processPermissionUpdate(payload: unknown, ctx?: RouterContext): void {
  const p = obj(payload);
  const serverId = typeof p.serverId === "string" ? p.serverId : "";
  if (!serverId) return;
  const seed = obj(p.seed);
  const hasSeed = Object.keys(seed).length > 0;
  if (!permissionState.getState().permissionSeeds[serverId]) {
    if (hasSeed && p.reason === "server_joined") {
      setPermissionSeeds({
        [serverId]: {
          ...seed,
          myRoleIds: Array.isArray(p.myRoleIds) ? p.myRoleIds : (seed.myRoleIds ?? []),
          channelOverwrites: p.channelOverwrites && typeof p.channelOverwrites === "object" ? p.channelOverwrites : (seed.channelOverwrites ?? {}),
        },
      });
      invalidatePermissions(ctx, serverId);
    } else {
      log.warn(`PERMISSION_UPDATE for server ${serverId} without a seed; ignored`);
    }
  } else {
    if (hasSeed) updateServerSeed(serverId, seed);
    if (Array.isArray(p.myRoleIds)) updateMyRoleIds(serverId, p.myRoleIds as string[]);
    if (p.channelOverwrites && typeof p.channelOverwrites === "object") updateServerSeed(serverId, { channelOverwrites: p.channelOverwrites as never });
    invalidatePermissions(ctx, serverId);
  }
  patchDisplay(serverId, seed, p.affectedUserId, p.affectedUserRoleIds);
}

export function cancelMemberRefresh(): void {
  if (memberRefresh) clearTimeout(memberRefresh);
  memberRefresh = null;
}
